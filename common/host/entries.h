// Directory entries by name: names claimed exclusively, links, renames, removal, listing.
#pragma once

#include <string>
#include <vector>

class HostFile;

// What an attempt to take a new name gave.
enum class Claim {
  kClaimed,  // the entry was made and is ours
  kTaken,    // some entry (file, directory, link, dangling or not) has the name
  kFailed,   // the name is free, but nothing can be made there
};

// Makes a symbolic link at the host path that points to target; never
// replaces an entry.
Claim claim_name_by_link(const std::string& at, const std::string& target);

// Creates a new, empty file at the host path for writing, exclusively and
// never through a link.
Claim create_new_file(HostFile& file, const std::string& at);

// Makes a directory at the host path that only this user may enter.
Claim make_private_directory(const std::string& at);

// The target of the symbolic link at the host path; false when the entry
// is missing or no link.
bool read_link(const std::string& at, std::string& target);

// Whether any entry (a dangling link too) has the host path.
bool entry_exists(const std::string& at);

// Whether the host path is a directory itself (not a link to one).
bool is_plain_directory(const std::string& at);

// How the entry at a host path stands as a directory to keep this user's
// files in: only a directory itself (not a link), owned by this user and
// writable by nobody else, can be trusted to stay as it is. Run as root,
// one owned by the owner of the directory it stands in counts as root's
// own (root gives what it makes there to that user).
enum class DirectoryStanding {
  kOwn,             // a directory of this user that no one else may write into
  kMissing,         // no entry there
  kLink,            // a symbolic link (to a directory or not)
  kNoDirectory,     // some other entry
  kOtherOwner,      // a directory of another user
  kOpenToOthers,    // writable by its group or by everyone
};
DirectoryStanding directory_standing(const std::string& at);

// Renames an entry, replacing whatever has the new name.
bool rename_entry(const std::string& from, const std::string& to);

// Removes a file or link (never a directory).
bool remove_entry(const std::string& at);

// Removes a directory when it is empty.
bool remove_empty_directory(const std::string& at);

// The names of a directory's entries, without "." and ".."; false when it
// cannot be read.
bool list_entry_names(const std::string& directory, std::vector<std::string>& names);
