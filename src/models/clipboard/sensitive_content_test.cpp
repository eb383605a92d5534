#include "models/clipboard/sensitive_content.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vyn {
namespace {

struct Case {
  std::string text;
  std::optional<std::string_view> rule;  // the rule that fires; nullopt: not secret
};

const std::string kJwt =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwia"
    "WF0IjoxNTE2MjM5MDIyfQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
const std::string kPrivateKey =
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
    "-----END OPENSSH PRIVATE KEY-----\n";

TEST(SensitiveContentTest, EachRuleFiresOnItsShapeAndLeavesLookalikesAlone) {
  const Case cases[] = {
      // Private key blocks, whatever the key type; public material is not secret.
      {kPrivateKey, "private_key_block"},
      {"-----BEGIN RSA PRIVATE KEY-----\nMIIEow...", "private_key_block"},
      {"-----BEGIN EC PRIVATE KEY-----", "private_key_block"},
      {"-----BEGIN ENCRYPTED PRIVATE KEY-----", "private_key_block"},
      {"-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBF...", "private_key_block"},
      {"-----BEGIN PUBLIC KEY-----\nMIIBIjANBg...", std::nullopt},
      {"-----BEGIN CERTIFICATE-----\nMIIDdzCCAl+g...", std::nullopt},
      {"-----BEGIN PGP PUBLIC KEY BLOCK-----", std::nullopt},
      {"our PRIVATE KEY policy: never paste one", std::nullopt},

      // Payment card numbers: 13 to 19 digits, Luhn-valid, as printed.
      {"4111111111111111", "payment_card"},
      {"4111 1111 1111 1111", "payment_card"},
      {"4111-1111-1111-1111", "payment_card"},
      {"card: 5555 5555 5555 4444, exp 12/29", "payment_card"},
      {"3782 822463 10005", "payment_card"},    // 15 digits in 4-6-5
      {"4222222222222", "payment_card"},        // 13 digits
      {"4111111111111111003", "payment_card"},  // 19 digits
      {"6011111111111117.", "payment_card"},
      {"4111 1111 1111 1112", std::nullopt},  // an order number: fails the check
      {"Order #5234 5678 9012 3456 shipped", std::nullopt},
      {"41111111111111113", "payment_card"},      // 17 digits
      {"40000000000000000002", std::nullopt},     // 20 digits: too long, though Luhn-valid
      {"411111111111", std::nullopt},             // 12 digits
      {"4111 1111-1111 1111", std::nullopt},      // mixed separators
      {"4111  1111  1111  1111", std::nullopt},   // doubled separators
      {"41 11 11 11 11 11 11 11", std::nullopt},  // not grouped as cards are
      {"1765000000007", std::nullopt},            // an epoch time in ms, Luhn-valid
      {"0.4111111111111111", std::nullopt},       // a decimal fraction
      {"v2.4111111111111111", std::nullopt},
      {"4111111111111111kg", std::nullopt},
      {"id 12 4111 1111 1111 1111", std::nullopt},  // runs on from another number
      {"tel 0044 1234 5678 9012", std::nullopt},

      // Token shapes.
      {"AKIAIOSFODNN7EXAMPLE", "cloud_access_key_id"},
      {"aws_access_key_id = ASIAY34FZKBOKMUTVV7A", "cloud_access_key_id"},
      {"AKIAIOSFODNN7EXAMPL", std::nullopt},    // 19 characters
      {"AKIAIOSFODNN7EXAMPLEX", std::nullopt},  // 21 characters
      {"AKIAiosfodnn7example", std::nullopt},   // lower case
      {"ghp_16C7e42F292c6912E7710c838347Ae178B4a", "source_hosting_token"},
      {"token: gho_16C7e42F292c6912E7710c838347Ae178B4a", "source_hosting_token"},
      {"github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX",
       "source_hosting_token"},
      {"glpat-xY3zAb9cD2eF4gH6iJ8k", "source_hosting_token"},
      {"ghp_short", std::nullopt},
      {"xoxb-123456789012-1234567890123-AbCdEfGhIjKlMnOpQrStUvWx", "chat_app_token"},
      {"xoxp-2210535565-2210535571-2237151624-0c5f5e1e4f", "chat_app_token"},
      {"xoxb-not-a-token", std::nullopt},
      {"bot 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw0", "chat_bot_token"},
      {"at 12:30 meeting", std::nullopt},
      {"sk_live_4eC39HqLyjWDarjtT1zdp7dc", "live_payment_secret_key"},
      {"rk_live_51H8fXyz4eC39HqLyjWDarjtT1zdp7dc", "live_payment_secret_key"},
      {"sk_test_4eC39HqLyjWDarjtT1zdp7dc", std::nullopt},  // test mode
      {kJwt, "json_web_token"},
      {"Authorization: Bearer " + kJwt, "json_web_token"},
      {"eyJhbGciOiJIUzI1NiJ9", std::nullopt},                       // one part alone
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.", std::nullopt},  // no signature

      // One-line password assignments.
      {"password=hunter2", "password_assignment"},
      {"passwd: hunter2", "password_assignment"},
      {"secret=Zm9vYmFy==", "password_assignment"},
      {"export DB_PASSWORD=s3cr3t!", "password_assignment"},
      {"PGPASSWORD=s3cr3t psql -h db", std::nullopt},  // a command, not a lone value
      {"client_secret: 8f3c2a", "password_assignment"},
      {"clientSecret = \"8f3c2a\";", "password_assignment"},
      {"aws_secret_access_key=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "password_assignment"},
      {"spring.datasource.password=Tr0ub4dor&3", "password_assignment"},
      {"{\"user\": \"ann\", \"password\": \"correct horse battery staple\"}",
       "password_assignment"},
      {"Server=db;User Id=sa;Password=Pa55w0rd;", "password_assignment"},
      {"  password := \"hunter2\"", "password_assignment"},
      {"Password: hunter2\r\n", "password_assignment"},
      {"password == hunter2", std::nullopt},
      {"password:", std::nullopt},
      {"password: ********", std::nullopt},
      {"password: null", std::nullopt},
      {"DB_PASSWORD=${DB_PASSWORD}", std::nullopt},
      {"password: $DB_PASSWORD", std::nullopt},
      {"secretary: Ann Smith", std::nullopt},
      {"secretary=Ann", std::nullopt},
      {"PWD=/home/ann", std::nullopt},
      {"reset=password=x", std::nullopt},  // inside another value
      {"SECRET_KEY_BASE=9f8e7d6c5b4a", "password_assignment"},
      {"secretToken: 9f8e7d6c5b4a", "password_assignment"},
      {"password_min_length = 12", std::nullopt},
      {"apiKey = 9f8e7d6c5b4a", std::nullopt},
      {"monkey = banana", std::nullopt},

      // False positives that matter.
      {"Please change your password: it expires in 30 days.", std::nullopt},
      {"Forgot your password? Reset it from the login page.", std::nullopt},
      {"The secret: to good bread is time", std::nullopt},
      {"3f786850e387550fdab836ed7e6dc881de23001b", std::nullopt},  // a commit hash
      {"4111111111111111abcdef0123456789abcdef01", std::nullopt},  // a hash led by digits
      {"550e8400-e29b-41d4-a716-446655440000", std::nullopt},      // a UUID
      {"12345678-1234-4123-8123-123456789012", std::nullopt},
      {"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
       "YPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==",
       std::nullopt},
      {"git commit -m \"Rotate the password hashing cost\"", std::nullopt},
      {"https://example.com/reset-password?token=abc", std::nullopt},
      {"", std::nullopt},
      // Bytes of other scripts are not part of words.
      {"carte\u00a0: 4111\u00a01111 1111 1111", std::nullopt},  // not a plain space
      {"num\u00e9ro 4111111111111111", "payment_card"},
      {"\u00e94111111111111111\u00e9", "payment_card"},
      {"\u00e9AKIAIOSFODNN7EXAMPLE", "cloud_access_key_id"},
      {"cl\u00e9 secret=hunter2", "password_assignment"},

      // A secret is one line among many.
      {"notes from the call\n- deploy friday\npassword: hunter2\n- ask ann", "password_assignment"},
      {"server list\nweb-1\nweb-2\n\n" + kPrivateKey + "\nthanks", "private_key_block"},
      {"Hi Ann,\nthe card is 4111 1111 1111 1111\nthanks", "payment_card"},
      {"config:\n  region: eu-west-1\n  key: AKIAIOSFODNN7EXAMPLE\n", "cloud_access_key_id"},
      {"curl -H 'Authorization: Bearer " + kJwt + "' https://api.example.com", "json_web_token"},
      {"first line\nsecond line mentions a password\nthird: fine", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_sensitive_content(c.text), c.rule) << "text: " << c.text;
  }
}

TEST(SensitiveContentTest, EveryRuleHasAUniqueNameAndIsAskedAboutSomeWords) {
  std::set<std::string_view> names;
  for (const SensitiveRule& rule : sensitive_rules()) {
    EXPECT_TRUE(names.insert(rule.name).second) << rule.name;
    EXPECT_FALSE(rule.first_bytes.empty()) << rule.name;
  }
}

// Inputs built to make a backtracking matcher blow up: each is answered in
// one pass (how fast is measured by bench/sensitive_content_bench.cpp).
TEST(SensitiveContentTest, HostileInputsOfFiftyThousandBytes) {
  auto repeat = [](std::string_view piece) {
    std::string text;
    while (text.size() + piece.size() <= 50'000) text += piece;
    return text;
  };
  const Case cases[] = {
      {std::string(50'000, '4'), std::nullopt},
      {repeat("4111 "), std::nullopt},
      {repeat("4111-"), std::nullopt},
      {repeat("password=\""), std::nullopt},
      {repeat("a.password."), std::nullopt},
      {repeat("-----BEGIN "), std::nullopt},
      {repeat("123456789:"), std::nullopt},
      {repeat("eyJhbGciOi."), std::nullopt},
      {"password" + std::string(49'000, ' ') + "x", std::nullopt},
      // Shapes that do look like secrets all the way.
      {repeat("password="), "password_assignment"},
      {repeat("eyJ0eXAiOiJKV1Qi."), "json_web_token"},
      {repeat("xoxb-1"), "chat_app_token"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_sensitive_content(c.text), c.rule) << "text: " << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace vyn
