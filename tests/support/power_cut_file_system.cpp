/*
 * A change made by path is first counted as a step and checked against the root, then made on the
 * real disk, and only then recorded, so a refused or failed one leaves nodes and names as they
 * were. The record keeps content and names apart: nodes_ holds what a file contains, while names_
 * and synced_names_ map paths to indexes into it, so a rename moves an index and no bytes. Name
 * changes wait in pending_ until sync_folder moves them into synced_names_. write_what_survives
 * builds the state after a cut from synced_names_, the oldest pending changes and the nodes'
 * synced bytes.
 */
#include "support/power_cut_file_system.h"

#include <fstream>

#include "common/files.h"

namespace vyn::testing {
namespace {

os::Error refused(std::string text) {
  return os::Error{os::Error::Kind::Other, 0, std::move(text)};
}

}  // namespace

// A file being written: its bytes are recorded as they go to the disk.
class PowerCutFileSystem::File final : public WritableFile {
 public:
  // The handle is tied to a node, not to a name, so bytes written after a replace still land in
  // the right record. It refers back to the file system, which must outlive it.
  File(PowerCutFileSystem& files, std::unique_ptr<WritableFile> file, size_t node)
      : files_(files), file_(std::move(file)), node_(node) {}

  std::expected<void, os::Error> write(std::string_view bytes) override {
    // Forwarding keeps a write of one piece at one step, the same as a write of many.
    return write(std::span<const std::string_view>(&bytes, 1));
  }
  std::expected<void, os::Error> write(std::span<const std::string_view> pieces) override {
    if (auto stepped = files_.step(); !stepped) return stepped;
    auto written = file_->write(pieces);
    if (written) {
      // The appended flag stays as it is: bytes written through a handle and never synced are lost
      // whole in a cut, unless append_file marks the same node later.
      for (const std::string_view piece : pieces) files_.nodes_[node_].bytes.append(piece);
    }
    return written;
  }
  std::expected<void, os::Error> sync() override {
    if (auto stepped = files_.step(); !stepped) return stepped;
    // This makes the content durable, not the name: a new file synced here is still gone after a
    // cut until its folder is synced too.
    files_.nodes_[node_].synced = files_.nodes_[node_].bytes;
    files_.nodes_[node_].appended = false;
    return {};
  }
  std::expected<void, os::Error> close() override {
    // The handle is let go of either way: the test process lives on.
    auto stepped = files_.step();
    auto closed = file_->close();
    // The power cut is reported ahead of whatever the real close returned. Closing does not touch
    // the synced bytes.
    if (!stepped) return stepped;
    return closed;
  }

 private:
  PowerCutFileSystem& files_;
  std::unique_ptr<WritableFile> file_;
  size_t node_;
};

PowerCutFileSystem::PowerCutFileSystem(std::filesystem::path root)
    : root_(std::filesystem::absolute(root).lexically_normal()) {
  // The names must be taken in before they are copied, or the starting files would count as not
  // yet on the disk.
  take_in(root_);
  synced_names_ = names_;
}

PowerCutFileSystem::~PowerCutFileSystem() = default;

void PowerCutFileSystem::take_in(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path path = entry.path().lexically_normal();
    if (entry.is_directory()) {
      // The size before the push is the index the new node gets. Nodes are never taken out of the
      // vector, so these indexes stay valid for as long as the record lives.
      names_[path] = nodes_.size();
      nodes_.push_back(Node{true, {}, {}});
      take_in(path);
    } else if (entry.is_regular_file()) {
      std::string bytes = read_whole_file(path).value();
      names_[path] = nodes_.size();
      nodes_.push_back(Node{false, bytes, bytes});
    }
  }
}

std::expected<void, os::Error> PowerCutFileSystem::step() {
  // Refused steps are counted as well. With cut_before_ at 3, steps 0, 1 and 2 pass; the fourth
  // call finds 3 and fails, leaving steps_ at 4, which is how power_was_cut() can tell.
  if (steps_++ >= cut_before_) return std::unexpected(refused("the power is off"));
  return {};
}

std::expected<std::filesystem::path, os::Error> PowerCutFileSystem::under_root(
    const std::filesystem::path& path) const {
  // The comparison is of path text only, with symbolic links not followed. With the root /t/r, the
  // path /t/r/a/../b becomes /t/r/b and passes, while /t/x is ../x relative to the root and is
  // refused.
  const std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
  const std::filesystem::path relative = normal.lexically_relative(root_);
  if (relative.empty() || *relative.begin() == "..") {
    return std::unexpected(refused("outside the folder under test: " + os::utf8_of(path)));
  }
  return normal;
}

void PowerCutFileSystem::record(Step change) { pending_.push_back(std::move(change)); }

std::expected<std::unique_ptr<WritableFile>, os::Error> PowerCutFileSystem::create_file(
    const std::filesystem::path& path, os::IfExists if_exists) {
  if (auto stepped = step(); !stepped) return std::unexpected(stepped.error());
  auto name = under_root(path);
  if (!name) return std::unexpected(name.error());
  auto file = real().create_file(path, if_exists);
  if (!file) return std::unexpected(file.error());
  size_t node = 0;
  if (auto known = names_.find(*name); known != names_.end()) {
    // Truncated in place: the old bytes may be gone from the disk at once.
    node = known->second;
    // Clearing both keeps the synced bytes a prefix of the current ones, which write_what_survives
    // needs to tell the unsynced tail. The name already leads to this node, so no name change is
    // recorded.
    nodes_[node].bytes.clear();
    nodes_[node].synced.clear();
    nodes_[node].appended = false;
  } else {
    node = nodes_.size();
    nodes_.push_back(Node{});
    names_[*name] = node;
    record({{*name, node}});
  }
  return std::make_unique<File>(*this, std::move(*file), node);
}

std::expected<void, os::Error> PowerCutFileSystem::replace(const std::filesystem::path& from,
                                                           const std::filesystem::path& to) {
  if (auto stepped = step(); !stepped) return stepped;
  auto from_name = under_root(from);
  if (!from_name) return std::unexpected(from_name.error());
  auto to_name = under_root(to);
  if (!to_name) return std::unexpected(to_name.error());
  const auto moved = names_.find(*from_name);
  if (moved == names_.end()) return std::unexpected(refused("not made through this file system"));
  if (auto replaced = real().replace(from, to); !replaced) return replaced;
  // The index is copied out first because the erase makes the iterator invalid. If a.tmp is node 5
  // and replaces a, which was node 2, names_ now has a leading to 5, while synced_names_ still has
  // it leading to 2 until the folder is synced.
  const size_t node = moved->second;
  names_.erase(moved);
  names_[*to_name] = node;
  record({{*to_name, node}, {*from_name, std::nullopt}});
  return {};
}

std::expected<void, os::Error> PowerCutFileSystem::append_file(const std::filesystem::path& path,
                                                               std::string_view bytes) {
  if (auto stepped = step(); !stepped) return stepped;
  auto name = under_root(path);
  if (!name) return std::unexpected(name.error());
  const auto known = names_.find(*name);
  std::error_code error;
  // A file that is on the disk but not in the record has earlier bytes nobody noted, so appending
  // to it would make the record wrong. A name that is in neither place is simply created by the
  // append.
  if (known == names_.end() &&
      std::filesystem::exists(std::filesystem::symlink_status(*name, error))) {
    return std::unexpected(refused("not made through this file system"));
  }
  if (auto appended = real().append_file(path, bytes); !appended) return appended;
  size_t node = 0;
  if (known != names_.end()) {
    node = known->second;
  } else {
    node = nodes_.size();
    nodes_.push_back(Node{});
    names_[*name] = node;
    record({{*name, node}});
  }
  nodes_[node].bytes.append(bytes);
  nodes_[node].appended = true;
  return {};
}

std::expected<void, os::Error> PowerCutFileSystem::sync_file(const std::filesystem::path& path) {
  if (auto stepped = step(); !stepped) return stepped;
  auto name = under_root(path);
  if (!name) return std::unexpected(name.error());
  const auto known = names_.find(*name);
  if (known == names_.end()) return std::unexpected(refused("not made through this file system"));
  if (auto synced = real().sync_file(path); !synced) return synced;
  Node& node = nodes_[known->second];
  node.synced = node.bytes;
  node.appended = false;
  return {};
}

bool PowerCutFileSystem::has_unsynced_appends() const {
  for (const auto& [name, node] : names_) {
    // Comparing sizes leaves out an append of zero bytes, which sets the flag but adds nothing
    // that could be lost.
    if (nodes_[node].appended && nodes_[node].bytes.size() > nodes_[node].synced.size()) {
      return true;
    }
  }
  return false;
}

std::expected<void, os::Error> PowerCutFileSystem::remove_file(const std::filesystem::path& path) {
  if (auto stepped = step(); !stepped) return stepped;
  auto name = under_root(path);
  if (!name) return std::unexpected(name.error());
  if (auto removed = real().remove_file(path); !removed) return removed;
  // Only the name goes. The node stays, since synced_names_ or an older pending change may still
  // lead to it, and the file then comes back after a cut with its synced bytes.
  names_.erase(*name);
  record({{*name, std::nullopt}});
  return {};
}

std::expected<void, os::Error> PowerCutFileSystem::create_folder(
    const std::filesystem::path& path) {
  if (auto stepped = step(); !stepped) return stepped;
  auto name = under_root(path);
  if (!name) return std::unexpected(name.error());
  if (auto created = real().create_folder(path); !created) return created;
  const size_t node = nodes_.size();
  nodes_.push_back(Node{true, {}, {}});
  names_[*name] = node;
  record({{*name, node}});
  return {};
}

std::expected<void, os::Error> PowerCutFileSystem::sync_folder(const std::filesystem::path& path) {
  if (auto stepped = step(); !stepped) return stepped;
  auto folder = under_root(path);
  if (!folder) return std::unexpected(folder.error());
  std::error_code error;
  if (!std::filesystem::is_directory(*folder, error)) {
    return std::unexpected(refused("not a folder: " + os::utf8_of(path)));
  }
  // This folder's changes are on the disk now, in the order they were made,
  // whatever came before them elsewhere.
  std::vector<Step> still_pending;
  // Only names directly in this folder become durable; the folder's own name belongs to its parent
  // and needs a sync there. A step that touches two folders is split: after a replace from a/x to
  // b/y and a sync of b, y is durable but the removal of x still waits, so a cut leaves both names
  // leading to the same node.
  for (Step& change : pending_) {
    Step elsewhere;
    for (NameChange& named : change) {
      if (named.name.parent_path() != *folder) {
        elsewhere.push_back(std::move(named));
      } else if (named.node) {
        synced_names_[named.name] = *named.node;
      } else {
        synced_names_.erase(named.name);
      }
    }
    if (!elsewhere.empty()) still_pending.push_back(std::move(elsewhere));
  }
  pending_ = std::move(still_pending);
  return {};
}

void PowerCutFileSystem::write_what_survives(size_t kept_name_changes,
                                             const std::filesystem::path& into,
                                             UnsyncedAppends appends) const {
  Names names = synced_names_;
  // A count beyond the pending changes applies all of them.
  for (size_t index = 0; index < kept_name_changes && index < pending_.size(); ++index) {
    for (const NameChange& named : pending_[index]) {
      if (named.node) {
        names[named.name] = *named.node;
      } else {
        names.erase(named.name);
      }
    }
  }
  // In path order every folder comes before what it holds; a name whose
  // folder did not survive went with it.
  for (const auto& [name, node] : names) {
    bool reachable = true;
    // The climb goes from the parent up to the root and needs every folder on the way to have
    // survived. If a/b/f is durable but the creation of a/b is not, f is left out. The second
    // condition ends the loop at the top of the file system.
    for (std::filesystem::path folder = name.parent_path();
         folder != root_ && folder != folder.parent_path(); folder = folder.parent_path()) {
      const auto found = names.find(folder);
      if (found == names.end() || !nodes_[found->second].folder) {
        reachable = false;
        break;
      }
    }
    if (!reachable) continue;
    const std::filesystem::path target = into / name.lexically_relative(root_);
    if (nodes_[node].folder) {
      std::filesystem::create_directory(target);
    } else {
      const Node& file_node = nodes_[node];
      std::string bytes = file_node.synced;
      // Appended bytes go back to the disk in order, after the synced ones.
      if (file_node.appended && file_node.bytes.starts_with(file_node.synced)) {
        // With "one\n" synced and "two\nthree\n" appended, 10 bytes are unsynced. Half keeps 5 of
        // them, so the file ends in "two\nt", a line cut short; a single unsynced byte is rounded
        // down to none.
        const size_t unsynced = file_node.bytes.size() - file_node.synced.size();
        const size_t kept = appends == UnsyncedAppends::Kept   ? unsynced
                            : appends == UnsyncedAppends::Half ? unsynced / 2
                                                               : 0;
        bytes = file_node.bytes.substr(0, file_node.synced.size() + kept);
      }
      std::ofstream file(target, std::ios::binary | std::ios::trunc);
      file << bytes;
    }
  }
}

}  // namespace vyn::testing
