// Checks of files and directories that a later run will need.
#pragma once

#include <string_view>

enum class Access {
  kMissing,       // nothing of that name
  kWrongKind,     // a directory where a file is wanted, or the other way round
  kDenied,        // there, but not readable (a file) or not writable (a directory)
  kUsable,
};

// Whether the path text (through host_path) names a file that can be
// opened for reading.
Access file_read_access(std::string_view path_text);

// Whether the path text (through host_path) names a file that can be
// opened for writing: kWrongKind for a directory, FIFO, device or other
// entry that is no regular file.
Access file_write_access(std::string_view path_text);

// Whether the path text (through host_path) names a directory in which
// new files can be made. An empty text is the working directory.
Access directory_write_access(std::string_view path_text);

// Whether the path text (through host_path) names an existing directory.
// An empty text is the working directory.
bool is_directory(std::string_view path_text);
