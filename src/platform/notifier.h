// Notifier: desktop notifications.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace vyn {

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual Status notify(std::string_view title, std::string_view body) = 0;
};

}  // namespace vyn
