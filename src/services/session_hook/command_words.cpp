#include "services/session_hook/command_words.h"

namespace vyn {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::expected<std::vector<std::string>, std::string> split_command_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // an empty quoted part ("") is a word too
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"' || c == '\'') {
      const size_t close = text.find(c, at + 1);
      if (close == std::string_view::npos) {
        return std::unexpected(std::string("the ") + (c == '"' ? "double" : "single") +
                               " quote at character " + std::to_string(at + 1) + " is not closed");
      }
      word.append(text.substr(at + 1, close - at - 1));
      in_word = true;
      at = close;
    } else if (is_blank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace vyn
