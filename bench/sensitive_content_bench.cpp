// Benchmarks of the sensitive-content check that runs on every new copy while
// "Sensitive content" is on: ordinary texts of 10 KB (prose, a config file, a
// minified script), and 50,000-byte inputs built to be the worst for it, each
// made of one shape repeated so every word reaches a rule.
//
// Run: ninja -C build sensitive_content_bench && ./build/sensitive_content_bench
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "models/clipboard/sensitive_content.h"

namespace vyn {
namespace {

constexpr size_t kTenKilobytes = 10 * 1024;
constexpr size_t kLargestCapture = 50'000;

// Whole copies of `piece`, at most `bytes` in all.
std::string repeat(std::string_view piece, size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + piece.size() <= bytes) text += piece;
  return text;
}

// Lines of lower-case words of 2 to 10 letters.
std::string prose(size_t bytes) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < bytes) {
    const size_t length = 2 + random() % 9;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
    text += (random() % 12 == 0) ? '\n' : ' ';
  }
  text.resize(bytes);
  return text;
}

// "key = value" lines, with keys near the ones that name secrets.
std::string config(size_t bytes) {
  return repeat(
      "server_name = build-7.example.com\nport: 8443\npassword_min_length = 12\n"
      "secretary: Ann Smith\ntimeout_ms=1765000000007\nuser.id = 550e8400-e29b-41d4-a716\n",
      bytes);
}

// A minified script: long words, dots, digits and operators.
std::string script(size_t bytes) {
  return repeat(
      "function a(e,t){return e.eyJ0=t.map(n=>n*4111+3782822463),e.secret===t?"
      "void 0:{x:e,y:t,z:12345678901234567890}};var b=a(1,2);",
      bytes);
}

// None of these texts holds a secret, so every run reads the whole text.
void check(benchmark::State& state, const std::string& text) {
  if (auto found = find_sensitive_content(text)) {
    state.SkipWithError(("the input fires " + std::string(*found)).c_str());
    return;
  }
  for (auto _ : state) {
    auto found = find_sensitive_content(text);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Ordinary(benchmark::State& state, std::string (*make)(size_t)) {
  check(state, make(kTenKilobytes));
}

void BM_Hostile(benchmark::State& state, std::string_view piece) {
  check(state, repeat(piece, kLargestCapture));
}

BENCHMARK_CAPTURE(BM_Ordinary, prose_10k, &prose);
BENCHMARK_CAPTURE(BM_Ordinary, config_10k, &config);
BENCHMARK_CAPTURE(BM_Ordinary, script_10k, &script);

BENCHMARK_CAPTURE(BM_Hostile, digits, "4");
BENCHMARK_CAPTURE(BM_Hostile, card_groups, "4111 ");
BENCHMARK_CAPTURE(BM_Hostile, card_dashes, "4111-");
BENCHMARK_CAPTURE(BM_Hostile, one_letter_words, "a ");
BENCHMARK_CAPTURE(BM_Hostile, assignments, "a=");
BENCHMARK_CAPTURE(BM_Hostile, password_keys, "password ");
BENCHMARK_CAPTURE(BM_Hostile, password_open_quotes, "password=\"");
BENCHMARK_CAPTURE(BM_Hostile, password_values, "password=x y ");
BENCHMARK_CAPTURE(BM_Hostile, card_first_groups, "2222/");
BENCHMARK_CAPTURE(BM_Hostile, dotted_keys, "a.password.");
BENCHMARK_CAPTURE(BM_Hostile, key_headers, "-----BEGIN ");
BENCHMARK_CAPTURE(BM_Hostile, token_prefixes, "AKIA ghp_ xoxb- sk_live_ eyJ ");
BENCHMARK_CAPTURE(BM_Hostile, jwt_parts, "eyJhbGciOi.");
BENCHMARK_CAPTURE(BM_Hostile, bot_ids, "123456789:");
BENCHMARK_CAPTURE(BM_Hostile, word_bytes_only, "x");

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
