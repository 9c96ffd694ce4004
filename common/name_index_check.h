// The whole-file check of a name index beside the main index it is to
// serve, as varnek CFG runs it.
#pragma once

#include <string_view>

#include "common/name_index.h"

// How a name index file stands beside the main index it is to serve.
enum class NameIndexFit {
  kFits,       // made for that main index, and whole and in order
  kOtherMain,  // whole and in order, but made for another main index
  kDamaged,    // unreadable, or its header, size or tables break the layout
};

// Reads the whole file a path text names and tells how it stands: its
// header, its size, every entry (in order, each record of the main index
// once), the block keys (each the key of its block's first entry) and the
// separated records (in increasing order, within the main index).
NameIndexFit check_name_index_file(std::string_view path_text, const FileIdentity& main);
