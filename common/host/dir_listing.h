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

// The entry of dir (empty: the working directory) that name names:
// exactly that name (not tried when it is known to be missing), else the
// first equal to it ignoring case in byte order; empty when there is none.
// Names beyond ASCII are equal by their characters, in code page 437 or
// UTF-8 on either side (see name_coding.h). Each directory is listed once and again only when its change time
// moved, or when a name is missing from a listing whose time may not show
// a change made a moment ago; a listing whose time is settled and
// unchanged answers for the names it holds and lacks. Kind tells what the
// entry was seen to be.
std::string resolve_entry(const std::string& dir, std::string_view name, bool exact_missing,
                          EntryKind& kind);
