// The pass's index files: the path and description index held for a pass, and the held area directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host/files.h"
#include "common/index_records.h"

struct Run;

// Opens the path and description index of the set that run.pass names,
// to be held until close_pass_index_files: a file that cannot be opened is
// reported (fatally) only when the pass sends its first file.
void open_pass_index_files(Run& run);
void close_pass_index_files(Run& run);

// Reads the record's path record through the pass's path index (opened
// for the pass when it was not yet); a path or description index that
// could not be opened for the pass is fatal here, in that order. False
// when the record points outside the path index.
bool read_pass_area(Run& run, const MainIndexRecord& record, const PathIndexRecord*& area);

// Reads a description record through the pass's description index; false
// when the number points outside it.
bool read_pass_description(Run& run, int32_t desc_no, DescIndexRecord& description);
// Asks the system to read that description record ahead, when the pass's
// description index is open.
void will_need_pass_description(Run& run, int32_t desc_no);

// Opens a record's file for reading. Its area's directory is resolved once
// for the pass and the name opened there as written, which is then its
// host path; a name that does not open so, or that is no plain name in a
// directory, is opened by its full name, which resolves it the same way and
// also finds it in another case (host is then left empty). A name of an
// area's directory that is there only in another case is opened under the
// name its directory's listing gives.
bool open_area_file(Run& run, const std::string& area_path, std::string_view name,
                    const std::string& full_name, HostFile& file, std::string& host);
