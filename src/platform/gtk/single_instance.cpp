#include "platform/gtk/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "common/files.h"

namespace vyn::gtk {

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::filesystem::path& data_folder) {
  // This may be the first to make the folder; a failure is start-up's to
  // report.
  (void)create_folders(FileSystem::real(), data_folder);
  const std::filesystem::path lock = data_folder / "vyn.lock";
  const int lock_file = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_file >= 0 && ::flock(lock_file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(lock_file);
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(lock_file));
}

SingleInstance::~SingleInstance() {
  if (lock_file_ >= 0) ::close(lock_file_);
}

}  // namespace vyn::gtk
