// Staging of CD files: checked copies into a directory of this call's own below TEMPDIR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Run;

// Copies a file into this call's staging directory below the task's
// TEMPDIR, keeping its name, and sets staged to the copy's path text. The
// directory is made at the first copy of the run (with what earlier calls
// left there empty removed first); the copy is created exclusively and never
// through a link. A copy that fails is removed, reported like a file missing
// on disk with the copy's path, and gives false.
bool stage_cd_file(Run& run, std::string_view full_name, std::string_view name,
                   std::string& staged);

// The process that made a staging directory, from its name "<pid>" or
// "<pid>.<n>"; 0 for any other name.
int64_t staging_owner(std::string_view directory_name);
