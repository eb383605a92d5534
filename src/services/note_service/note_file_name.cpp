#include "services/note_service/note_file_name.h"

#include <array>
#include <cstdint>

#include "text/ascii_case.h"

namespace vyn {
namespace {

// Windows reads these as devices whatever follows the first dot ("nul.md",
// "com1.tar.gz"), and ignores spaces before that dot ("CON .md").
bool is_device_name(std::string_view file_name) {
  std::string_view stem = file_name.substr(0, file_name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (text::equals_ignoring_ascii_case(stem, device)) return true;
  }
  // COM and LPT with a digit, or with a superscript one, two or three
  // (U+00B9, U+00B2, U+00B3), which Windows counts as digits here.
  if (stem.size() < 4) return false;
  const std::string_view prefix = stem.substr(0, 3);
  if (!text::equals_ignoring_ascii_case(prefix, "COM") &&
      !text::equals_ignoring_ascii_case(prefix, "LPT")) {
    return false;
  }
  const std::string_view number = stem.substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

}  // namespace

bool is_storable_file_name(std::string_view file_name) {
  if (file_name.empty() || file_name == "." || file_name == "..") return false;
  for (char c : file_name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return false;
    switch (c) {
      case '/':
      case '\\':
      case ':':
      case '<':
      case '>':
      case '"':
      case '|':
      case '?':
      case '*':
        return false;
      default:
        break;
    }
  }
  if (file_name.back() == '.' || file_name.back() == ' ') return false;
  return !is_device_name(file_name);
}

std::string note_date_digits(const std::tm& local) {
  char digits[16];
  const size_t length = std::strftime(digits, sizeof digits, "%y%m%d", &local);
  return std::string(digits, length);
}

std::string new_note_file_name(const std::tm& local,
                               const std::function<bool(const std::string&)>& is_taken) {
  const std::string stem = "note" + note_date_digits(local);
  std::string candidate = stem + ".md";
  for (uint64_t number = 2; is_taken(candidate); ++number) {
    candidate = stem + "_" + std::to_string(number) + ".md";
  }
  return candidate;
}

}  // namespace vyn
