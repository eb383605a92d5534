// SessionPointer: the pointer moved and its left button pressed on a
// compositor's seat, as a mouse does, where the compositor lets a test do
// so: kwin, through its fake input protocol (granted to the test program by
// the session's desktop entry). sway's virtual pointer protocol and mutter's
// remote desktop could too, but are not used here: ready() is false there.
//
// Threading: the test's main thread.
#pragma once

#include <memory>

#include "support/compositor_session.h"

namespace vyn::testing {

class SessionPointer {
 public:
  explicit SessionPointer(CompositorSession& session);
  ~SessionPointer();
  SessionPointer(const SessionPointer&) = delete;
  SessionPointer& operator=(const SessionPointer&) = delete;

  bool ready() const;
  // To (x, y) in the screen's logical pixels.
  void move_to(double x, double y);
  void press();
  void release();

  struct Device;

 private:
  std::unique_ptr<Device> device_;
};

}  // namespace vyn::testing
