// Small text files of a folder that others may write into: bounded, never through a link.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The names of the directory's entries that do not begin with ".", in byte
// order. At most max_entries entries of the directory are looked at; more
// tells whether it held further ones. False when it cannot be read.
bool list_folder_names(const std::string& directory_host, std::size_t max_entries,
                       std::vector<std::string>& names, bool& more);

// What reading one entry of a folder gave.
enum class FolderFileRead {
  kRead,
  kNotRegular,  // a link, directory, device, FIFO or socket: not opened
  kTooLarge,    // more than the bytes allowed
  kUnreadable,  // gone, or not to be opened or read
};

// Reads the entry name of the directory whole, when it is a regular file
// itself of at most max_bytes. A link is not followed, and nothing that is
// no regular file is opened.
FolderFileRead read_folder_file(const std::string& directory_host, const std::string& name,
                                std::size_t max_bytes, std::string& bytes);
