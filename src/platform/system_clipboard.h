// SystemClipboard: the operating system's text clipboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace vyn {

class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;
  // The clipboard's text as UTF-8; nullopt when it holds no text.
  virtual Outcome<std::optional<std::string>> read_text() = 0;
  virtual Status write_text(std::string_view text) = 0;
};

}  // namespace vyn
