// The file layer on Windows: the wide-character file API, so every path is
// the UTF-16 name the file system keeps, and binary handles, so "\n" is never
// turned into "\r\n".
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <chrono>
#include <thread>

#include "common/os_files.h"

namespace vyn::os {
namespace {

Error system_error(DWORD code) {
  Error error;
  error.code = static_cast<int>(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      error.kind = Error::Kind::NotFound;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      error.kind = Error::Kind::Exists;
      break;
    default:
      error.kind = Error::Kind::Other;
  }
  error.text = error_text(static_cast<int>(code));
  return error;
}

Error last_error() { return system_error(::GetLastError()); }

Error own_error(Error::Kind kind, std::string text) { return Error{kind, 0, std::move(text)}; }

// Closes a handle when it leaves scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Every sharing mode: our reads never stand in the way of another program's
// writes, renames or deletes.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::expected<std::string, Error> read_to_end(HANDLE file, uint64_t max_bytes, uint64_t size_hint) {
  std::string text;
  if (size_hint > 0 && size_hint <= max_bytes) text.reserve(static_cast<size_t>(size_hint));
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return text;
      return std::unexpected(system_error(code));
    }
    if (count == 0) return text;
    text.append(buffer, count);
    if (text.size() > max_bytes) {
      return std::unexpected(
          own_error(Error::Kind::TooLarge, "larger than " + std::to_string(max_bytes) + " bytes"));
    }
  }
}

uint64_t file_size(HANDLE file) {
  LARGE_INTEGER size{};
  return ::GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

bool is_sharing_failure(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

}  // namespace

std::string error_text(int code) {
  wchar_t* wide = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  std::string wording;
  if (length > 0 && wide != nullptr) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                            nullptr, nullptr);
    wording.resize(static_cast<size_t>(bytes));
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), wording.data(), bytes,
                          nullptr, nullptr);
  }
  if (wide != nullptr) ::LocalFree(wide);
  // The system's texts end in a full stop and a line break.
  while (!wording.empty() && (wording.back() == '\n' || wording.back() == '\r' ||
                              wording.back() == ' ' || wording.back() == '.')) {
    wording.pop_back();
  }
  if (wording.empty()) wording = "Unknown error";
  return wording + " (os error " + std::to_string(code) + ")";
}

std::string error_text(const std::error_code& error) {
  if (error.category() == std::system_category()) return error_text(error.value());
  // An errno value (the generic category), which FormatMessage does not know.
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::expected<std::string, Error> read_file(const std::filesystem::path& path) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_error());
  return read_to_end(file.get(), UINT64_MAX, file_size(file.get()));
}

std::expected<std::string, Error> read_regular_file(const std::filesystem::path& path,
                                                    uint64_t max_bytes) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target,
  // so it can be recognised and refused; FILE_FLAG_BACKUP_SEMANTICS lets a
  // folder be opened (and then refused) instead of failing obscurely.
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::unexpected(last_error());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return std::unexpected(last_error());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return std::unexpected(own_error(Error::Kind::Link, "a link, not a regular file"));
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      ::GetFileType(file.get()) != FILE_TYPE_DISK) {
    return std::unexpected(own_error(Error::Kind::NotRegular, "not a regular file"));
  }
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) {
    return std::unexpected(
        own_error(Error::Kind::TooLarge, "larger than " + std::to_string(max_bytes) + " bytes"));
  }
  return read_to_end(file.get(), max_bytes, size);
}

std::expected<FileWriter, Error> FileWriter::create(const std::filesystem::path& path,
                                                    IfExists if_exists) {
  const DWORD disposition = if_exists == IfExists::Truncate ? CREATE_ALWAYS : CREATE_NEW;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  return FileWriter(reinterpret_cast<intptr_t>(file));
}

std::expected<void, Error> FileWriter::write_all(std::string_view bytes) {
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    DWORD count = 0;
    if (!::WriteFile(file, bytes.data() + written, chunk, &count, nullptr)) {
      return std::unexpected(last_error());
    }
    written += count;
  }
  return {};
}

std::expected<void, Error> FileWriter::write_all(std::span<const std::string_view> pieces) {
  // WriteFile takes one range; small pieces are joined into large requests.
  constexpr size_t kRequest = 1024 * 1024;
  std::string joined;
  for (const std::string_view piece : pieces) {
    if (joined.size() + piece.size() > kRequest && !joined.empty()) {
      if (auto written = write_all(std::string_view(joined)); !written) return written;
      joined.clear();
    }
    if (piece.size() >= kRequest) {
      if (auto written = write_all(piece); !written) return written;
    } else {
      joined.append(piece);
    }
  }
  if (joined.empty()) return {};
  return write_all(std::string_view(joined));
}

std::expected<void, Error> FileWriter::sync_handle() {
  // The data and the file's own metadata (its size) reach the disk before
  // the replace that follows makes the file the one that counts.
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(handle_))) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> FileWriter::close_handle() {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(handle_))) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  // Indexers and virus scanners open fresh files for a moment, and a file
  // opened without FILE_SHARE_DELETE cannot be replaced meanwhile: the
  // replace is tried again for about two seconds before it fails.
  constexpr int kAttempts = 40;
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    const DWORD code = ::GetLastError();
    if (!is_sharing_failure(code) || attempt == kAttempts) {
      return std::unexpected(system_error(code));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::expected<void, Error> append_file(const std::filesystem::path& path, std::string_view bytes) {
  // FILE_APPEND_DATA alone: every write goes to the end of the file.
  Handle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_error());
  size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    DWORD count = 0;
    if (!::WriteFile(file.get(), bytes.data() + written, chunk, &count, nullptr)) {
      return std::unexpected(last_error());
    }
    written += count;
  }
  return {};
}

std::expected<void, Error> sync_file(const std::filesystem::path& path) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_error());
  if (!::FlushFileBuffers(file.get())) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> remove_file(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_error());
  // A link to a folder is a folder entry on Windows; it is removed as one,
  // which removes only the link.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return std::unexpected(system_error(ERROR_ACCESS_DENIED));
    }
    if (!::RemoveDirectoryW(path.c_str())) return std::unexpected(last_error());
    return {};
  }
  if (!::DeleteFileW(path.c_str())) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> create_folder(const std::filesystem::path& path) {
  if (!::CreateDirectoryW(path.c_str(), nullptr)) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> sync_folder(const std::filesystem::path& path) {
  // NTFS logs every change of a folder's names in its journal, and
  // replace() writes its rename through (MOVEFILE_WRITE_THROUGH), so there
  // is no folder to flush; only a missing folder is an error, as on Linux.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_error());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::unexpected(system_error(ERROR_DIRECTORY));
  return {};
}

std::optional<FileIdentity> identify(const std::filesystem::path& path) {
  // stat() on Windows gives no file index and whole seconds; the handle's
  // information has the volume serial, the file index and the last write
  // time in 100-nanosecond steps.
  Handle file(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  // File times count 100-nanosecond ticks from 1601; callers compare them
  // with the wall clock, which counts from 1970.
  constexpr int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
  const uint64_t ticks = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                         info.ftLastWriteTime.dwLowDateTime;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                      (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                      (static_cast<int64_t>(ticks) - kTicksFrom1601To1970) * 100};
}

std::expected<void, Error> random_bytes(std::span<unsigned char> bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - filled, 1u << 20));
    const NTSTATUS status =
        ::BCryptGenRandom(nullptr, bytes.data() + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return std::unexpected(system_error(ERROR_GEN_FAILURE));
    filled += chunk;
  }
  return {};
}

std::string computer_name() {
  wchar_t name[256] = {};
  DWORD size = 256;
  if (!::GetComputerNameExW(ComputerNamePhysicalDnsHostname, name, &size)) return {};
  return utf8_of(std::filesystem::path(std::wstring(name, size)));
}

std::tm local_time(std::time_t seconds) {
  std::tm local{};
  ::localtime_s(&local, &seconds);
  return local;
}

void lower_current_thread_priority() {
  // Lowers its disk and memory priority as well as the processor's.
  if (!::SetThreadPriority(::GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN)) {
    (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE);
  }
}

}  // namespace vyn::os
