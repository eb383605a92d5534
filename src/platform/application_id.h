// The application's reverse-DNS identifier, and every name made from it: the
// data and cache folders on each system, the GApplication and notification
// names, the desktop entry and its icon, and on Windows the sign-in start's
// value and the single-instance guard's names. Files that cannot include
// this header (the desktop entry in packaging/, the Windows manifest, the
// install rules in CMakeLists.txt, shell and interface scripts) spell it out.
#pragma once

#include <array>
#include <cstddef>

namespace vyn {

inline constexpr char kApplicationId[] = "com.vyn.productivity";

// The same identifier in UTF-16, for the names Windows keeps (it is ASCII).
inline constexpr std::array<wchar_t, sizeof kApplicationId> kWideApplicationId = [] {
  std::array<wchar_t, sizeof kApplicationId> wide{};
  for (size_t index = 0; index < sizeof kApplicationId; ++index) {
    wide[index] = static_cast<wchar_t>(kApplicationId[index]);
  }
  return wide;
}();

}  // namespace vyn
