#include "models/clipboard/sensitive_content.h"

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>

namespace vyn {
namespace {

// --- Bytes -------------------------------------------------------------------
// ASCII only: secrets of these shapes are ASCII, and a byte of a multi-byte
// UTF-8 character is never a word byte, so words end at non-ASCII letters.

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_alnum(char c) { return is_digit(c) || is_upper(c) || is_lower(c); }
constexpr bool is_word_byte(char c) { return is_alnum(c) || c == '_' || c == '-'; }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

const std::array<bool, 256> kWordBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = is_word_byte(static_cast<char>(c));
  return table;
}();

bool word_byte_at(std::string_view text, size_t i) {
  return i < text.size() && kWordBytes[static_cast<unsigned char>(text[i])];
}

// The end of the run of word bytes starting at `i`.
size_t word_end(std::string_view text, size_t i) {
  while (word_byte_at(text, i)) ++i;
  return i;
}

template <typename Predicate>
bool all_of(std::string_view text, Predicate predicate) {
  for (char c : text) {
    if (!predicate(c)) return false;
  }
  return true;
}

bool starts_with_any(std::string_view word, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) {
    if (word.starts_with(prefix)) return true;
  }
  return false;
}

// --- Private key blocks ------------------------------------------------------

// "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN OPENSSH PRIVATE KEY-----",
// "-----BEGIN PGP PRIVATE KEY BLOCK-----"... Certificates and public keys
// share the frame but are not secret.
bool private_key_block(const WordAt& at) {
  // The label is short; a longer one is no key header.
  constexpr size_t kMaxLabel = 48;
  if (at.word() != "-----BEGIN") return false;
  const std::string_view text = at.text;
  size_t i = at.end;
  if (i >= text.size() || text[i] != ' ') return false;
  const size_t label_begin = ++i;
  while (i < text.size() && i - label_begin <= kMaxLabel &&
         (is_upper(text[i]) || is_digit(text[i]) || text[i] == ' ')) {
    ++i;
  }
  const std::string_view label = text.substr(label_begin, i - label_begin);
  if (!text.substr(i).starts_with("-----")) return false;
  return label.ends_with("PRIVATE KEY") || label.ends_with("PRIVATE KEY BLOCK");
}

// --- Payment card numbers ----------------------------------------------------

bool passes_luhn(std::span<const uint8_t> digits) {
  int sum = 0;
  bool doubled = false;
  for (size_t i = digits.size(); i-- > 0;) {
    int digit = digits[i];
    if (doubled) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

// 13 to 19 digits with a valid Luhn check digit, written in one piece or in
// groups split by single spaces or single dashes (one kind per number), every
// group but the last 4 to 6 digits long, as cards are printed. The number
// must stand alone: not inside a longer number, a word, a decimal fraction or
// a dotted version. Its first digit is 2 to 6, the networks' range (Mastercard,
// Amex, Diners, JCB, Visa, Discover, UnionPay, Maestro), which keeps epoch
// timestamps and zero-padded references out.
bool payment_card(const WordAt& at) {
  constexpr size_t kMinDigits = 13;
  constexpr size_t kMaxDigits = 19;
  const std::string_view text = at.text;
  const size_t begin = at.begin;
  // A group after "<digit> " belongs to the number that group started.
  if (begin >= 2 && is_digit(text[begin - 2]) &&
      (text[begin - 1] == ' ' || text[begin - 1] == '.' || text[begin - 1] == ',')) {
    return false;
  }
  std::array<uint8_t, kMaxDigits> digits{};
  size_t count = 0;
  size_t group = 0;
  char separator = 0;
  size_t i = begin;
  while (true) {
    group = 0;
    while (i < text.size() && is_digit(text[i])) {
      if (count == kMaxDigits) return false;  // a longer number
      digits[count++] = static_cast<uint8_t>(text[i] - '0');
      ++group;
      ++i;
    }
    const bool separated = i + 1 < text.size() && (text[i] == ' ' || text[i] == '-') &&
                           is_digit(text[i + 1]) && (separator == 0 || separator == text[i]);
    if (!separated) break;
    if (group < 4 || group > 6) return false;
    separator = text[i];
    ++i;
  }
  if (count < kMinDigits) return false;
  if (separator != 0 && group > 6) return false;
  // Nothing may continue the number: a letter, a dash, a decimal part.
  if (word_byte_at(text, i)) return false;
  if (i + 1 < text.size() && (text[i] == '.' || text[i] == ',') && is_digit(text[i + 1])) {
    return false;
  }
  if (digits[0] < 2 || digits[0] > 6) return false;
  return passes_luhn(std::span(digits.data(), count));
}

// --- Token shapes ------------------------------------------------------------

// Cloud access key ids: "AKIA" (long-term) or "ASIA" (temporary), and the
// rarer "ABIA" and "ACCA", followed by 16 capitals or digits.
bool cloud_access_key_id(const WordAt& at) {
  const std::string_view word = at.word();
  return word.size() == 20 && starts_with_any(word, {"AKIA", "ASIA", "ABIA", "ACCA"}) &&
         all_of(word, [](char c) { return is_upper(c) || is_digit(c); });
}

// Source-hosting personal, OAuth, app and refresh tokens: "ghp_", "gho_",
// "ghu_", "ghs_", "ghr_" with 36 or more letters and digits, the fine-grained
// "github_pat_" form, and "glpat-" personal tokens.
bool source_hosting_token(const WordAt& at) {
  const std::string_view word = at.word();
  if (starts_with_any(word, {"ghp_", "gho_", "ghu_", "ghs_", "ghr_"})) {
    return word.size() >= 4 + 36 && all_of(word.substr(4), is_alnum);
  }
  if (word.starts_with("github_pat_")) {
    const std::string_view rest = word.substr(11);
    return rest.size() >= 22 && all_of(rest, [](char c) { return is_alnum(c) || c == '_'; });
  }
  if (word.starts_with("glpat-")) return word.size() >= 6 + 20;
  return false;
}

// Chat-app bot, user and app tokens: "xoxb-", "xoxp-", "xoxa-", "xoxr-",
// "xoxs-", "xoxe-" followed by numbered parts.
bool chat_app_token(const WordAt& at) {
  const std::string_view word = at.word();
  if (!starts_with_any(word, {"xoxb-", "xoxp-", "xoxa-", "xoxr-", "xoxs-", "xoxe-"})) return false;
  const std::string_view rest = word.substr(5);
  return rest.size() >= 20 && all_of(rest, [](char c) { return is_alnum(c) || c == '-'; }) &&
         !all_of(rest, [](char c) { return !is_digit(c); });
}

// Chat bot tokens of the form "<8 to 10 digit bot id>:<35 letters, digits, _ or ->".
bool chat_bot_token(const WordAt& at) {
  constexpr size_t kSecretLength = 35;
  const std::string_view word = at.word();
  if (word.size() < 8 || word.size() > 10 || !all_of(word, is_digit)) return false;
  const std::string_view text = at.text;
  if (at.end >= text.size() || text[at.end] != ':') return false;
  const size_t secret_begin = at.end + 1;
  size_t i = secret_begin;
  while (word_byte_at(text, i) && i - secret_begin <= kSecretLength) ++i;
  return i - secret_begin == kSecretLength;
}

// Payment-provider live secret and restricted keys: "sk_live_" or "rk_live_"
// with 24 or more letters and digits. Test-mode keys are not secret.
bool live_payment_secret_key(const WordAt& at) {
  const std::string_view word = at.word();
  if (!starts_with_any(word, {"sk_live_", "rk_live_"})) return false;
  const std::string_view rest = word.substr(8);
  return rest.size() >= 24 && all_of(rest, is_alnum);
}

// JSON Web Tokens: three base64url parts joined by dots, the first two JSON
// objects (so starting "eyJ", the encoding of '{"'), the last a signature.
bool json_web_token(const WordAt& at) {
  constexpr size_t kMinPart = 10;
  constexpr size_t kMinSignature = 16;
  const std::string_view text = at.text;
  if (!at.word().starts_with("eyJ") || at.end - at.begin < kMinPart) return false;
  if (at.end >= text.size() || text[at.end] != '.') return false;
  const size_t payload_begin = at.end + 1;
  const size_t payload_end = word_end(text, payload_begin);
  if (payload_end - payload_begin < kMinPart ||
      !text.substr(payload_begin).starts_with("eyJ")) {
    return false;
  }
  if (payload_end >= text.size() || text[payload_end] != '.') return false;
  const size_t signature_begin = payload_end + 1;
  return word_end(text, signature_begin) - signature_begin >= kMinSignature;
}

// --- Password assignments ----------------------------------------------------

// Whether a key names a secret: one of its parts (split at '_', '-' and
// lower-to-upper case changes) ends with "password", "passwd", "passphrase"
// or "secret", so "DB_PASSWORD", "PGPASSWORD", "clientSecret" and
// "aws_secret_access_key" do and "secretary" or "PWD" do not.
bool names_a_secret(std::string_view key) {
  static constexpr std::string_view kEndings[] = {"password", "passwd", "passphrase", "secret"};
  size_t part_begin = 0;
  for (size_t i = 0; i <= key.size(); ++i) {
    const bool boundary = i == key.size() || key[i] == '_' || key[i] == '-' ||
                          (i > 0 && is_lower(key[i - 1]) && is_upper(key[i]));
    if (!boundary) continue;
    const std::string_view part = key.substr(part_begin, i - part_begin);
    for (std::string_view ending : kEndings) {
      if (part.size() < ending.size()) continue;
      const std::string_view tail = part.substr(part.size() - ending.size());
      bool same = true;
      for (size_t k = 0; k < tail.size() && same; ++k) same = to_lower(tail[k]) == ending[k];
      if (same) return true;
    }
    part_begin = (i < key.size() && (key[i] == '_' || key[i] == '-')) ? i + 1 : i;
  }
  return false;
}

// Bytes that may come right before an assignment's key (or its opening
// quote), and that end an unquoted value. Because every byte that can start a
// key also ends a value, no key lies inside another key's value, and each
// value is read once.
constexpr bool opens_key(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '&' ||
         c == '{';
}
constexpr bool ends_value(char c) { return opens_key(c) || c == '"' || c == '\'' || c == '}'; }

// A value that holds no secret: empty, masked ("****"), a literal such as
// null or false, or a reference to a variable ("$DB_PASSWORD").
bool is_placeholder(std::string_view value) {
  if (value.empty() || all_of(value, [](char c) { return c == '*'; })) return true;
  if (value.size() >= 2 && value[0] == '$' &&
      (is_alnum(value[1]) || value[1] == '_' || value[1] == '{' || value[1] == '(')) {
    return !is_digit(value[1]);  // "$2b$..." is a hash, kept as a value
  }
  std::string_view literals[] = {"null", "none", "nil", "true", "false", "undefined"};
  for (std::string_view literal : literals) {
    if (value.size() != literal.size()) continue;
    bool same = true;
    for (size_t k = 0; k < value.size() && same; ++k) same = to_lower(value[k]) == literal[k];
    if (same) return true;
  }
  return false;
}

// A line that assigns one value to a key naming a secret: "password=hunter2",
// "passwd: hunter2", "DB_PASSWORD=...", "client_secret: ...",
// "\"password\": \"two words\"", "spring.datasource.password=...". The value is
// the last thing on its line, or is followed by ',', ';', '&' or '}' in a list
// of settings. Prose that names a password ("Your password: it expires soon")
// assigns it no single value and is left alone.
bool password_assignment(const WordAt& at) {
  const std::string_view text = at.text;
  size_t i = at.end;
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) ++i;  // a quoted key
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i >= text.size() || (text[i] != '=' && text[i] != ':')) return false;
  const char sign = text[i++];
  if (i < text.size() && text[i] == '=') {
    if (sign == '=') return false;  // "password == x" compares
    ++i;                            // ":="
  }
  if (!names_a_secret(at.word())) return false;

  // The key, with any dotted path before it, must start the assignment.
  size_t key_begin = at.begin;
  while (key_begin > 0 && (text[key_begin - 1] == '.' || word_byte_at(text, key_begin - 1))) {
    --key_begin;
  }
  if (key_begin > 0 && (text[key_begin - 1] == '"' || text[key_begin - 1] == '\'')) --key_begin;
  if (key_begin > 0 && !opens_key(text[key_begin - 1])) return false;

  while (i < text.size() && is_blank(text[i])) ++i;
  std::string_view value;
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    const char quote = text[i++];
    const size_t value_begin = i;
    while (i < text.size() && text[i] != quote && text[i] != '\n') ++i;
    if (i >= text.size() || text[i] != quote) return false;
    value = text.substr(value_begin, i - value_begin);
    ++i;
  } else {
    const size_t value_begin = i;
    while (i < text.size() && !ends_value(text[i])) ++i;
    value = text.substr(value_begin, i - value_begin);
  }
  if (is_placeholder(value)) return false;

  while (i < text.size() && is_blank(text[i])) ++i;
  if (i == text.size()) return true;
  const char next = text[i];
  return next == '\r' || next == '\n' || next == ',' || next == ';' || next == '&' || next == '}';
}

// --- The table -----------------------------------------------------------------

constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";

constexpr SensitiveRule kRules[] = {
    {"private_key_block", "-", &private_key_block},
    {"payment_card", "23456", &payment_card},
    {"cloud_access_key_id", "A", &cloud_access_key_id},
    {"source_hosting_token", "g", &source_hosting_token},
    {"chat_app_token", "x", &chat_app_token},
    {"chat_bot_token", "123456789", &chat_bot_token},
    {"live_payment_secret_key", "rs", &live_payment_secret_key},
    {"json_web_token", "e", &json_web_token},
    {"password_assignment", kLetters, &password_assignment},
};
static_assert(std::size(kRules) <= 32, "the dispatch masks hold 32 rules");

// For each byte, the rules asked about a word starting with it.
const std::array<uint32_t, 256> kRulesByFirstByte = [] {
  std::array<uint32_t, 256> masks{};
  for (size_t rule = 0; rule < std::size(kRules); ++rule) {
    for (char c : kRules[rule].first_bytes) masks[static_cast<unsigned char>(c)] |= 1u << rule;
  }
  return masks;
}();

}  // namespace

std::span<const SensitiveRule> sensitive_rules() { return kRules; }

std::optional<std::string_view> find_sensitive_content(std::string_view text) {
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    while (i < size && !kWordBytes[static_cast<unsigned char>(text[i])]) ++i;
    if (i == size) break;
    const size_t begin = i;
    while (i < size && kWordBytes[static_cast<unsigned char>(text[i])]) ++i;
    uint32_t rules = kRulesByFirstByte[static_cast<unsigned char>(text[begin])];
    const WordAt word{text, begin, i};
    while (rules != 0) {
      const int rule = std::countr_zero(rules);
      rules &= rules - 1;
      if (kRules[rule].fires(word)) return kRules[rule].name;
    }
  }
  return std::nullopt;
}

}  // namespace vyn
