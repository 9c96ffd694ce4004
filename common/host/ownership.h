// Entries made by a run of root are given to the owner of the directory they are made in.
#pragma once

#include <string_view>

class HostFile;

// Opens the file named by the path text for appending, as
// file.open_regular does. Run as root, a file that this opening made is
// given to the owner (and group) of the directory it was made in, so that
// the later runs of that user can still write it; for any other user, and
// in a directory of root's own, the file stays as made.
bool open_appending_for_directory_owner(HostFile& file, std::string_view path_text);

// Creates one directory level as make_directory does, and, run as root,
// gives it to the owner (and group) of the directory it was made in.
bool make_directory_for_parent_owner(std::string_view path_text);
