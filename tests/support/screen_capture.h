// ScreenCapture: what the compositor shows on its screen, taken the way
// that compositor lets a program take it, so a test can see which window is
// on top where:
// - sway (wlroots): grim, through the wlr screencopy protocol;
// - kwin: its screenshot interface on the session bus
//   (org.kde.KWin.ScreenShot2), which kwin grants the test program through
//   the session's desktop entry;
// - mutter: none (its screen casts need PipeWire): capture() says so.
// The loop keeps turning while the compositor works, so this program's own
// windows keep drawing.
//
// Threading: the test's main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "support/compositor_session.h"

namespace vyn::testing {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

struct Screen {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, 3 bytes a pixel

  // The smallest box around every pixel of `colour` (0xRRGGBB), and how many
  // there are; nullopt when none is on screen.
  std::optional<std::pair<Box, int>> find(uint32_t colour) const;
};

std::expected<Screen, std::string> capture(CompositorSession& session);

}  // namespace vyn::testing
