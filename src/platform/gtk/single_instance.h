// SingleInstance: one running copy of the Linux desktop per data folder. On
// one session bus the application's unique name already sends a second
// launch to the first copy (desktop_app.cpp); this lock file, "vyn.lock" in
// the data folder, also keeps a copy from another session, or one started
// without a bus, off the same data.
//
// Threading: the main thread.
#pragma once

#include <filesystem>
#include <memory>

namespace vyn::gtk {

class SingleInstance final {
 public:
  // Locks `data_folder`, making it first if it is missing (as start-up makes
  // it, synced into its parent). Nullptr when another copy holds the lock. A
  // folder where no lock file can be made is not refused: start-up judges
  // that folder and says what is wrong with it.
  static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& data_folder);
  // Releases the lock.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  explicit SingleInstance(int lock_file) : lock_file_(lock_file) {}
  int lock_file_;  // -1: no lock file could be made
};

}  // namespace vyn::gtk
