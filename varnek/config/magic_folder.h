// The magic-file folder: each regular file in it a magic name, each of its lines a path to send.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/host/folder_files.h"

// What is read of a folder that others may write into.
inline constexpr std::size_t kMaxFolderEntries = 1000;  // entries looked at
inline constexpr std::size_t kMaxMagicFileBytes = 16384;
inline constexpr std::size_t kMaxMagicTargets = 100;
// A request's password is cut to this width; a longer one could never be given.
inline constexpr std::size_t kMaxFolderPassword = 39;

// One file of the folder.
struct FolderMagic {
  std::string file;      // its name as on disk
  std::string name;      // the magic name: the file's name upper-cased
  std::string password;  // from a first line "!PASSWORD", upper-cased; empty for none
  std::vector<std::string> targets;  // the paths, as written
  bool more_targets = false;         // lines beyond kMaxMagicTargets were left
};

// The files of the folder named by the path text (through host_path), in
// byte order; names beginning with "." are none. False when the folder
// cannot be read; more tells that it held more entries than are looked at.
bool list_magic_folder(const std::string& folder_text, std::vector<std::string>& files,
                       bool& more);

// Reads one file of the folder: the magic name, the password of a first
// line "!PASSWORD" and every further line that is neither empty nor begins
// with "#", blanks and a CR cut from both ends, each cut to the width of a
// setting. Nothing but a regular file itself of at most kMaxMagicFileBytes
// is read.
FolderFileRead read_folder_magic(const std::string& folder_text, const std::string& file,
                                 FolderMagic& magic);

// The text of a file of the folder, for the console and the findings.
std::string folder_file_text(const std::string& folder_text, const std::string& file);

// A magic's target is sent as all the files it matches when the name or the
// target holds "*" or "?", as a MAGIC entry's is.
bool folder_target_is_pattern(const FolderMagic& magic, const std::string& target);
