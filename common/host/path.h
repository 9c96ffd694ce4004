// Turns the system's path texts (drive letters, backslashes, any case) into host paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Maps a path text to a host path: a leading drive letter and colon is
// dropped; "\" and "/" both separate components and repeated separators
// count once; each component is resolved from "/" (absolute) or the working
// directory (relative) to an entry of exactly that name, else to the first
// entry (in byte order) equal to it ignoring ASCII case; a component
// beyond ASCII is also found under the same characters in the other coding
// (a code page 437 text finds its UTF-8 name, and the other way round),
// ignoring the case of the umlauts ä, ö, ü too; from the first component
// with no such entry on, the rest is kept as written. The result uses "/"
// as separator. An empty text gives an empty path.
std::string host_path(std::string_view text);

// What host_path gives for the text when its last component exists under
// exactly the name written: the directories resolved as host_path resolves
// them, then that name. Empty when there is nothing to try that way (no
// last component, a trailing separator, or a directory that is missing).
std::string host_path_as_written(std::string_view text);

// What host_path gives for a text whose last component was just found
// missing under exactly the name written (an open of host_path_as_written
// failed so): the same, without trying that name once more.
std::string host_path_other_case(std::string_view text);

// The host path made absolute against the working directory (unchanged
// when it is absolute already).
std::string absolute_path(const std::string& host);

// The components of a path text ("\" and "/" both separate), empty ones
// (from repeated separators) dropped.
std::vector<std::string_view> split_components(std::string_view text);
