// The fatal exit, file error reports, the memory error and the bell.
#pragma once

#include <string_view>

struct Run;

// Writes log code 1, closes and counts every open file, shows
// "Anzahl der geschlossenen Files = %d\n" and ends with exit code 15.
[[noreturn]] void fatal_exit(Run& run);

// Shows "\nErr: N. Ich kann die Datei %s nicht oeffnen !?!\n" with the name
// and writes log code 8 with the number as two characters (or log_text
// when it is given, as " 3 keine HD-Files?").
void report_file_error(Run& run, int number, std::string_view name,
                       std::string_view log_text = {});

// report_file_error, then fatal_exit.
[[noreturn]] void fatal_file_error(Run& run, int number, std::string_view name,
                                   std::string_view log_text = {});

// Shows "\nErr:     File %s nicht vorhanden !\n" and writes log code 2.
void report_missing_file(Run& run, std::string_view path);

// Shows "\n\nSpeicherfehler !", writes log code 16 with the tag of the list
// that could not grow, and ends through fatal_exit.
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
