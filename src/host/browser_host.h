// The browser host: `vyn --serve [--port N] [--clock-start MS]` runs the core
// on the headless platform and serves the embedded interface over HTTP on
// 127.0.0.1 only.
#pragma once

namespace vyn::host {

// Runs until Quit from the simulated tray, SIGINT or SIGTERM; returns the
// exit status.
int run_browser_host(int argc, char** argv);

}  // namespace vyn::host
