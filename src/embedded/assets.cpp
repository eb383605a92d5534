#include "embedded/assets.h"

namespace vyn::embedded {

std::optional<Asset> find(std::string_view) { return std::nullopt; }

std::vector<std::string_view> paths() { return {}; }

}  // namespace vyn::embedded
