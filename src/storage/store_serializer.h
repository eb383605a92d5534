// The store file's text, written straight from the records. Produces exactly
// the bytes of the indented JSON dump (two spaces per level, keys in record
// order, the same escaping) at a fraction of its cost, because the save of a
// long task list is on the path of every task command. Thread-safe.
#pragma once

#include <string>

#include "storage/records.h"

namespace vyn {

// Throws like the JSON dump does when a text is not valid UTF-8.
std::string serialize_store(const StorageData& data);

}  // namespace vyn
