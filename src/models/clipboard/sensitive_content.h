// Sensitive content: whether a copied text looks like a secret that must never
// be recorded (private key blocks, payment card numbers, well-known token
// shapes, one-line password assignments).
//
// One hand-written pass over the text, no regular expressions: the text is cut
// into words (maximal runs of ASCII letters, digits, '_' and '-'), found with
// bit operations on 64 bytes at a time, and each word long enough to matter
// is shown only to the rules that can start with its first byte. A rule looks
// at its word and a bounded stretch around it, or at a stretch that no other
// word can make the same rule look at again, so the whole check takes time
// linear in the text's length whatever the input: a hostile copy cannot make
// it backtrack. (bench/sensitive_content_bench.cpp measures the worst cases.)
//
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vyn {

// One word of a text, with the text around it: text[begin, end).
struct WordAt {
  std::string_view text;
  size_t begin = 0;
  size_t end = 0;
  // The text's word bytes as bits (bit i % 64 of word_bits[i / 64]), with a
  // clear word after the last, so run_end() takes constant time.
  const uint64_t* word_bits = nullptr;

  std::string_view word() const { return text.substr(begin, end - begin); }
  // The end of the run of word bytes that starts at `i` (i itself when text[i]
  // is no word byte, or i is the text's end).
  size_t run_end(size_t i) const;
};

// A detector: its name (shown in tests and reports, never to the user with the
// text), which words it is asked about (those starting with one of
// `first_bytes` and at least `min_length` bytes long), and the test itself.
struct SensitiveRule {
  std::string_view name;
  std::string_view first_bytes;
  size_t min_length;
  bool (*fires)(const WordAt& word);
};

// Every detector, in the order each word is shown to them.
std::span<const SensitiveRule> sensitive_rules();

// The name of the rule that fires at the earliest word of `text`, or nullopt
// when the text looks like no secret.
std::optional<std::string_view> find_sensitive_content(std::string_view text);

}  // namespace vyn
