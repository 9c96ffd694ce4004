// The request tables, outcomes and counters of one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/area_spelling.h"
#include "common/host/files.h"
#include "common/index_records.h"
#include "common/index_sets.h"
#include "common/record_blocks.h"
#include "varnek/records/request_line_record.h"

inline constexpr std::size_t kMaxSpecialFailureLine = 99;
inline constexpr std::size_t kMaxRefusalLine = 269;
inline constexpr char kServedMarker[] = "========.===";

// What became of a request, and what one try to send or serve gave: a send
// gives kDone (sent), kNotSend (no such file), kNotNewer, kPassErr or
// kNoAccess; the limits, NOREQUEST and the open-pattern bound give the rest.
enum class RequestOutcome {
  kDone = 1,
  kNotSend = 2,
  kMaxFiles = 3,
  kMaxKilo = 4,
  kMaxMinit = 5,
  kPassErr = 6,
  kNoAccess = 7,
  kNoReq = 8,
  kNotNewer = 9,  // an update request whose file is not newer
  kMaxOpen = 10,  // a pattern tried on every record beyond the call's bound
};

// Whether no file has been sent for the request yet: an update request
// whose file was not newer may still find a newer one elsewhere.
inline bool still_unsent(RequestOutcome outcome) {
  return outcome == RequestOutcome::kNotSend || outcome == RequestOutcome::kNotNewer;
}

// One distinct request.
struct Request {
  std::string report_name;  // shown in the refusal report; loses its password
  std::string match_name;   // matched against the index
  RequestOutcome outcome = RequestOutcome::kNotSend;
  std::string password;    // taken once from report_name, then kept
  UpdateTime update;       // the time of its first line
  // The line named it in double quotes: match_name and report_name are the
  // name alone, blanks and all, never cut; password is taken from the line.
  bool quoted = false;
};

struct RequestTables {
  std::vector<RequestLine> accepted_lines;  // duplicates kept
  std::vector<Request> requests;            // distinct requests, in order
  std::vector<std::string> special_failures;  // "%-12s  %s\n" lines
  std::vector<std::string> refusals;          // refusal list lines
};

struct Counters {
  int32_t files_sent = 0;        // indexed + magic files + services run
  int32_t plain_files_sent = 0;  // indexed files only
  int64_t plain_bytes_sent = 0;  // sizes of indexed files
  int64_t total_bytes_sent = 0;  // sizes of all files sent
  int64_t last_size = 0;         // size of the file just sent (log lines)
};

// The path and description index of a pass, each opened once for the whole
// pass, so that every record of the pass is read from one set even when
// the set is replaced under its names meanwhile.
struct PassIndexFiles {
  bool opened = false;  // the opens were tried for pass
  IndexSet pass = IndexSet::kHardDisk;
  HostFile paths;  // open unless it could not be opened
  HostFile descs;
  // The path record read last and its number (0: none): the files of an
  // area follow each other in a main index.
  int32_t area_no = 0;
  PathIndexRecord area;
  std::string area_directory;  // its path as a host directory, once resolved
  // From the area's second file on, its directory is held, and its files
  // are opened by their names there.
  int area_files_opened = 0;
  HostDirectory area_handle;
  // The spellings of the areas' directories kept with the pass's name
  // index, opened at the first area met (tried once a pass).
  AreaSpellingReader spellings;
  bool spellings_tried = false;
  // The path index is small and read whole in a few blocks; descriptions
  // of the files of a family follow each other.
  RecordBlockReader path_blocks{kPathRecordSize, 32};
  RecordBlockReader desc_blocks{kDescRecordSize, 4, kReadPageBytes};
};
