// The fatal exit, file error reports, the memory error and the bell; the
// exit codes and the file error numbers.
#pragma once

#include <string_view>

struct Run;

// The codes varnek ends with.
enum class ExitCode {
  kDone = 0,     // a run that ended normally, and the banner, usage and CFG runs
  kRefused = 5,  // a call refused at admission
  kFatal = 15,   // the fatal exit
};

// The number the process ends with.
constexpr int exit_status(ExitCode code) { return static_cast<int>(code); }

// The files a file error names, by the number "Err: N." shows.
enum class FileError {
  kPathIndex = 1,           // the path index of a set
  kRequestList = 2,         // the mailer's request list
  kHdIndex = 3,             // the hard-disk main index
  kReplyPacket = 5,         // the reply packet
  kTemplate = 6,            // a reply template
  kSessionFile = 7,         // the mailer's session file
  kConfigFile = 8,          // varnek.cfg
  kDescIndex = 9,           // the description index of a set
  kFooter = 11,             // VNFOOTER
  kPasswordFile = 12,       // PASSWORDFILE
  kNotFoundText = 13,       // VNNOTFOUND
  kCrazyTemplate = 20,      // CRAZYTEMPLATE
  kTextPacket = 22,         // a text packet
  kLongIndexMissing = 30,   // a long-name index that cannot be opened
  kLongIndexDamaged = 31,   // a long-name index that is damaged
  kSetSwitch = 32,          // an index set whose switch cannot be completed
};

// The number a file error shows.
constexpr int error_number(FileError error) { return static_cast<int>(error); }

// Writes LogCode::kAborted, closes and counts every open file, shows
// "Anzahl der geschlossenen Files = %d\n" and ends with ExitCode::kFatal.
[[noreturn]] void fatal_exit(Run& run);

// Shows "\nErr: N. Ich kann die Datei %s nicht oeffnen !?!\n" with the name
// and writes LogCode::kFileErrorNumber with the number as two characters
// (or log_text when it is given, as " 3 keine HD-Files?").
void report_file_error(Run& run, FileError error, std::string_view name,
                       std::string_view log_text = {});

// report_file_error, then fatal_exit.
[[noreturn]] void fatal_file_error(Run& run, FileError error, std::string_view name,
                                   std::string_view log_text = {});

// Shows "\nErr:     File %s nicht vorhanden !\n" and writes
// LogCode::kMissing; only the first lines of a call reach the system log
// (show_file_error).
void report_missing_file(Run& run, std::string_view path);

// Shows "\n\nSpeicherfehler !", writes LogCode::kMemoryError with the tag of
// the list that could not grow, and ends through fatal_exit.
[[noreturn]] void memory_error(Run& run, std::string_view tag);

// The tag a memory error reports when no list is growing.
inline constexpr char kAnyMemoryTag[] = "allgemein";

// Makes every allocation of the program that fails end through
// memory_error, with the tag of the list growing at that moment (or
// kAnyMemoryTag), never through an exception that nothing catches. A
// little memory is held back for the report and given up then.
void catch_memory_exhaustion(Run& run);

// Names the list that grows while it lives, for a memory error met by any
// allocation in that time.
class GrowingList {
 public:
  explicit GrowingList(std::string_view tag);
  ~GrowingList();
  GrowingList(const GrowingList&) = delete;
  GrowingList& operator=(const GrowingList&) = delete;

 private:
  std::string_view previous_;
};

// Appends to a list of the run; on allocation failure ends through
// memory_error with the list's tag.
template <typename List, typename Value>
void grow_list(Run& run, List& list, Value&& value, std::string_view tag) {
  GrowingList growing(tag);
  try {
    list.push_back(static_cast<Value&&>(value));
  } catch (...) {
    memory_error(run, tag);
  }
}

// With MUSIK set, writes the bell character twice, as two outputs.
void ring_bell(Run& run);
