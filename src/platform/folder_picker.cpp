#include "platform/folder_picker.h"

namespace vyn {
namespace {

class NoFolderDialog final : public FolderPicker {
 public:
  Outcome<FolderAnswer> choose_folder(const FolderQuestion&) override {
    return FolderAnswer{FolderAnswer::Kind::kNoDialog, {}};
  }
};

}  // namespace

FolderPicker& FolderPicker::none() {
  static NoFolderDialog instance;
  return instance;
}

}  // namespace vyn
