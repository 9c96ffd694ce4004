// Listings of directories kept for the run, to find a name in another case.
#pragma once

#include <string>
#include <string_view>

// What is known of an entry met on the way: a directory itself, something
// else, or a link (or an entry of a file system that does not say) that
// has to be looked at through.
enum class EntryKind { kDirectory, kOther, kUnknown };

// dir and name joined by one "/" (name alone when dir is empty).
std::string join_path(const std::string& dir, std::string_view name);

// Whether the entry exists (not followed when it is a link); kind tells
// what it is.
bool entry_exists(const std::string& path, EntryKind& kind);

// The entry of dir (empty: the working directory) equal to name ignoring
// ASCII case, the first in byte order when several are; empty when there
// is none. Each directory is read once and again only when its change
// time moved, or when a name is missing from a listing whose time may not
// show a change made a moment ago. Kind tells what the entry was seen to
// be.
std::string find_case_match(const std::string& dir, std::string_view name, EntryKind& kind);
