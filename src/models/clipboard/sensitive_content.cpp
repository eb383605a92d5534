#include "models/clipboard/sensitive_content.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyn {
namespace {

// --- Bytes -------------------------------------------------------------------
// ASCII only: secrets of these shapes are ASCII, and a byte of a multi-byte
// UTF-8 character is never a word byte, so words end at non-ASCII letters.

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_alpha(char c) { return is_upper(c) || is_lower(c); }
constexpr bool is_alnum(char c) { return is_digit(c) || is_alpha(c); }
constexpr bool is_word_byte(char c) { return is_alnum(c) || c == '_' || c == '-'; }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

const std::array<bool, 256> kWordBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = is_word_byte(static_cast<char>(c));
  return table;
}();

bool word_byte_at(std::string_view text, size_t i) {
  return i < text.size() && kWordBytes[static_cast<unsigned char>(text[i])];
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
  // Too short unless another group follows after a space (dashes are inside the word).
  if (at.end - begin < kMinDigits &&
      !(at.end + 1 < text.size() && text[at.end] == ' ' && is_digit(text[at.end + 1]))) {
    return false;
  }
  // The Luhn sum is kept both ways, doubling the even or the odd positions
  // from the left; which one counts is known once the length is.
  int sums[2] = {0, 0};
  size_t count = 0;
  size_t group = 0;
  char separator = 0;
  size_t i = begin;
  while (true) {
    group = 0;
    while (i < text.size() && is_digit(text[i])) {
      if (count == kMaxDigits) return false;  // a longer number
      const int digit = text[i] - '0';
      const int doubled = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
      sums[count % 2] += doubled;
      sums[1 - count % 2] += digit;
      ++count;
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
  if (text[begin] < '2' || text[begin] > '6') return false;
  // The check digit, last, is not doubled: the doubled positions are those of
  // the other parity than count - 1.
  return sums[count % 2] % 10 == 0;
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
  return at.run_end(secret_begin) - secret_begin == kSecretLength;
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
  const size_t payload_end = at.run_end(payload_begin);
  if (payload_end - payload_begin < kMinPart || !text.substr(payload_begin).starts_with("eyJ")) {
    return false;
  }
  if (payload_end >= text.size() || text[payload_end] != '.') return false;
  const size_t signature_begin = payload_end + 1;
  return at.run_end(signature_begin) - signature_begin >= kMinSignature;
}

// --- Password assignments ----------------------------------------------------

// Whether `key` ends with `ending` (lower-case letters), whatever its case.
bool ends_with_folded(std::string_view key, std::string_view ending) {
  if (key.size() < ending.size()) return false;
  const char* tail = key.data() + key.size() - ending.size();
  for (size_t k = 0; k < ending.size(); ++k) {
    // Setting bit 5 lower-cases a capital and never turns another byte into a letter.
    if ((tail[k] | 0x20) != ending[k]) return false;
  }
  return true;
}

// Whether a key names a secret: it ends with "password", "passwd",
// "passphrase" or "secret", whatever the case, once trailing parts that only
// say what kind of secret it is are set aside ("_key", "_access", "_base",
// "_token" or their camel-case forms). So "DB_PASSWORD", "PGPASSWORD",
// "clientSecret", "aws_secret_access_key" and "SECRET_KEY_BASE" do, and
// "secretary", "password_min_length" and "PWD" do not. Looks only at the
// key's last bytes.
bool names_a_secret(std::string_view key) {
  static constexpr std::string_view kEndings[] = {"password", "passwd", "passphrase", "secret"};
  static constexpr std::string_view kKinds[] = {"key", "access", "base", "token"};
  for (int parts_set_aside = 0; parts_set_aside <= 3; ++parts_set_aside) {
    // The last letters of the endings and kinds above: most keys stop here.
    switch (key.empty() ? 0 : key.back() | 0x20) {
      case 'd':
      case 'e':
      case 't':
      case 'y':
      case 's':
      case 'n':
        break;
      default:
        return false;
    }
    for (std::string_view ending : kEndings) {
      if (ends_with_folded(key, ending)) return true;
    }
    bool set_aside = false;
    for (std::string_view kind : kKinds) {
      if (key.size() <= kind.size() || !ends_with_folded(key, kind)) continue;
      const char before = key[key.size() - kind.size() - 1];
      const char first = key[key.size() - kind.size()];
      if (before == '_' || before == '-') {
        key.remove_suffix(kind.size() + 1);
      } else if (is_lower(before) && is_upper(first)) {
        key.remove_suffix(kind.size());
      } else {
        continue;
      }
      set_aside = true;
      break;
    }
    if (!set_aside) return false;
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
  static constexpr std::string_view kLiterals[] = {"null", "none",  "nil",
                                                   "true", "false", "undefined"};
  if (value.empty()) return true;
  if (value[0] == '*') return all_of(value, [](char c) { return c == '*'; });
  if (value[0] == '$') {
    // "$DB_PASSWORD", "${DB_PASSWORD}"; "$2b$..." is a hash, kept as a value.
    return value.size() >= 2 &&
           (is_alpha(value[1]) || value[1] == '_' || value[1] == '{' || value[1] == '(');
  }
  switch (value[0] | 0x20) {
    case 'n':
    case 't':
    case 'f':
    case 'u':
      for (std::string_view literal : kLiterals) {
        if (value.size() == literal.size() && ends_with_folded(value, literal)) return true;
      }
      return false;
    default:
      return false;
  }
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
  // The key, with any dotted path before it, must start the assignment.
  size_t key_begin = at.begin;
  while (key_begin > 0 && (text[key_begin - 1] == '.' || word_byte_at(text, key_begin - 1))) {
    --key_begin;
  }
  if (key_begin > 0 && (text[key_begin - 1] == '"' || text[key_begin - 1] == '\'')) --key_begin;
  if (key_begin > 0 && !opens_key(text[key_begin - 1])) return false;
  if (!names_a_secret(at.word())) return false;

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

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";

// The shortest words are those the rules can fire on: "-----BEGIN", a group of
// four digits, "AKIA" and 16 more, "glpat-" and 20 more, "xoxb-" and 20 more,
// an 8-digit bot id, "sk_live_" and 24 more, a 10-byte token part, and a
// 6-letter key such as "secret".
constexpr SensitiveRule kRules[] = {
    {"private_key_block", "-", 10, &private_key_block},
    {"payment_card", "23456", 4, &payment_card},
    {"cloud_access_key_id", "A", 20, &cloud_access_key_id},
    {"source_hosting_token", "g", 26, &source_hosting_token},
    {"chat_app_token", "x", 25, &chat_app_token},
    {"chat_bot_token", "123456789", 8, &chat_bot_token},
    {"live_payment_secret_key", "rs", 32, &live_payment_secret_key},
    {"json_web_token", "e", 10, &json_web_token},
    {"password_assignment", kLetters, 6, &password_assignment},
};
static_assert(std::size(kRules) <= 32, "the dispatch masks hold 32 rules");

// No rule fires on a shorter word.
constexpr size_t kShortestWord = [] {
  size_t shortest = SIZE_MAX;
  for (const SensitiveRule& rule : kRules) shortest = std::min(shortest, rule.min_length);
  return shortest;
}();
static_assert(kShortestWord >= 1 && kShortestWord <= 64);

// For each first byte of a word: the rules asked about it, and the shortest
// word any of them can fire on.
struct Dispatch {
  uint32_t rules = 0;
  size_t min_length = SIZE_MAX;
};
const std::array<Dispatch, 256> kDispatch = [] {
  std::array<Dispatch, 256> table{};
  for (size_t rule = 0; rule < std::size(kRules); ++rule) {
    for (char c : kRules[rule].first_bytes) {
      Dispatch& entry = table[static_cast<unsigned char>(c)];
      entry.rules |= 1u << rule;
      entry.min_length = std::min(entry.min_length, kRules[rule].min_length);
    }
  }
  return table;
}();

// The word bytes of bytes[0, 64) as bits.
uint64_t word_bits_of_block(const unsigned char* bytes) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: letters (either case), digits, '_' and '-'.
  // Bytes from 0x80 on compare as negative and fall outside every range.
  uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part * 16));
    const __m128i folded = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    const __m128i other =
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('_')), _mm_cmpeq_epi8(x, _mm_set1_epi8('-')));
    const __m128i word = _mm_or_si128(_mm_or_si128(letter, digit), other);
    bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(word))} << (part * 16);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t k = 0; k < 64; ++k) bits |= uint64_t{kWordBytes[bytes[k]]} << k;
  return bits;
#endif
}

}  // namespace

size_t WordAt::run_end(size_t i) const {
  if (i >= text.size()) return text.size();
  size_t block = i / 64;
  // Clear bits mark the bytes that end a run; the clear word after the last
  // block stops the search.
  uint64_t ends = ~word_bits[block] >> (i % 64);
  if (ends != 0) return i + static_cast<size_t>(std::countr_zero(ends));
  do {
    ends = ~word_bits[++block];
  } while (ends == 0);
  return block * 64 + static_cast<size_t>(std::countr_zero(ends));
}

std::span<const SensitiveRule> sensitive_rules() { return kRules; }

std::optional<std::string_view> find_sensitive_content(std::string_view text) {
  // The text's word bytes as bits, 64 to a block. Word starts, and whether a
  // word is long enough for any rule, are found with bit operations, so the
  // many short words of a text cost no branch of their own.
  const size_t size = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t blocks = (size + 63) / 64;
  // One block more, all clear, so every run of set bits ends inside the array.
  std::vector<uint64_t> words(blocks + 1, 0);
  for (size_t block = 0; block < blocks; ++block) {
    const size_t base = block * 64;
    if (size - base >= 64) {
      words[block] = word_bits_of_block(bytes + base);
    } else {
      for (size_t k = 0; base + k < size; ++k) {
        words[block] |= uint64_t{kWordBytes[bytes[base + k]]} << k;
      }
    }
  }
  // long_enough[b] bit k: a run of at least kShortestWord word bytes starts
  // at b * 64 + k.
  std::vector<uint64_t> long_enough = words;
  for (size_t run = 1; run < kShortestWord; run *= 2) {
    const size_t shift = std::min(run, kShortestWord - run);
    for (size_t block = 0; block < blocks; ++block) {
      long_enough[block] &=
          (long_enough[block] >> shift) | (long_enough[block + 1] << (64 - shift));
    }
  }

  uint64_t previous_last_bit = 0;
  for (size_t block = 0; block < blocks; ++block) {
    const uint64_t bits = words[block];
    uint64_t candidates = bits & ~((bits << 1) | previous_last_bit) & long_enough[block];
    previous_last_bit = bits >> 63;
    for (; candidates != 0; candidates &= candidates - 1) {
      const size_t begin = block * 64 + static_cast<size_t>(std::countr_zero(candidates));
      const Dispatch& dispatch = kDispatch[bytes[begin]];
      if (dispatch.rules == 0) continue;
      WordAt word{text, begin, begin, words.data()};
      word.end = word.run_end(begin);
      const size_t length = word.end - begin;
      if (length < dispatch.min_length) continue;
      for (uint32_t rules = dispatch.rules; rules != 0; rules &= rules - 1) {
        const SensitiveRule& rule = kRules[std::countr_zero(rules)];
        if (length >= rule.min_length && rule.fires(word)) return rule.name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace vyn
