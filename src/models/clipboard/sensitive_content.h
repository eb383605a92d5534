// Sensitive content: whether a copied text looks like a secret that must never
// be recorded (private key blocks, payment card numbers, well-known token
// shapes, one-line password assignments).
//
// One hand-written pass over the text, no regular expressions: the text is cut
// into words (maximal runs of ASCII letters, digits, '_' and '-'), and each
// word is shown only to the rules that can start with its first byte. A rule
// looks at its word and a bounded stretch after it, or at a stretch that no
// other word can make the same rule look at again, so the whole check takes
// time linear in the text's length whatever the input: a hostile copy cannot
// make it backtrack.
//
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vyn {

// One word of a text, with the text around it: text[begin, end).
struct WordAt {
  std::string_view text;
  size_t begin = 0;
  size_t end = 0;

  std::string_view word() const { return text.substr(begin, end - begin); }
};

// A detector: its name (shown in tests and reports, never to the user with the
// text), the bytes a word must start with for the rule to be asked about it,
// and the test itself.
struct SensitiveRule {
  std::string_view name;
  std::string_view first_bytes;
  bool (*fires)(const WordAt& word);
};

// Every detector, in the order each word is shown to them.
std::span<const SensitiveRule> sensitive_rules();

// The name of the rule that fires at the earliest word of `text`, or nullopt
// when the text looks like no secret.
std::optional<std::string_view> find_sensitive_content(std::string_view text);

}  // namespace vyn
