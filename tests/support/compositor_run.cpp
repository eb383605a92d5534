// vyn_compositor_run: runs a command inside a compositor session of its own
// (compositor_session.h), as dbus-run-session runs one on a bus of its own,
// for benchmarks and by hand:
//   vyn_compositor_run sway|mutter|kwin -- command [arguments...]
// The command finds the session in its environment (WAYLAND_DISPLAY,
// DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS…), and the process ids
// of the compositor and of XWayland in VYN_COMPOSITOR_PIDS. The session ends
// with the command; its exit status is the command's.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "support/compositor_session.h"

int main(int argc, char** argv) {
  using vyn::testing::CompositorSession;
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::cerr << "usage: vyn_compositor_run sway|mutter|kwin -- command [arguments...]\n";
    return 2;
  }
  const auto compositor = vyn::testing::compositor_named(argv[1]);
  if (!compositor) {
    std::cerr << "vyn_compositor_run: no compositor named " << argv[1] << '\n';
    return 2;
  }
  auto session = CompositorSession::start(*compositor);
  if (!session) {
    std::cerr << "vyn_compositor_run: " << session.error() << '\n';
    return 1;
  }
  const std::string pids = std::to_string((*session)->compositor_process()) + " " +
                           std::to_string((*session)->xwayland_process());
  setenv("VYN_COMPOSITOR_PIDS", pids.c_str(), 1);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  session->reset();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
