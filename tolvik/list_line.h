// One line of an area's list file turned into the index records it gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/index_records.h"

// Characters of a list-file line that are read; the rest of a longer line
// is passed over, never taken as a line of its own.
inline constexpr std::size_t kMaxListPiece = 1023;
// Characters of a piece that are looked at; the rest is dropped.
inline constexpr std::size_t kMaxListLine = 269;
// Widest name kept from an entry without a directory.
inline constexpr std::size_t kMaxPlainName = 12;
// Widest name kept after the directory of an entry that has one.
inline constexpr std::size_t kMaxDirEntryName = 13;

// What the current area gives the records of its list file.
struct ListArea {
  std::string password;
  int32_t access_level = 3;
  int32_t path_no = 0;  // the area's own path record
  uint16_t on_cd = 0;
  int32_t desc_column = 13;  // 1 or more
  bool long_names = false;   // a long-name index is written
  // A tab after the name separates like a blank, and a name without a
  // description is indexed with an empty one.
  bool unix_lists = false;
};

// Why a piece that is no comment gives no entry, or an entry that does not
// hold its name as written.
enum class ListFinding {
  kNone,
  kNoBlank,     // no blank after the name: not indexed
  kTabInName,   // the name runs on over a tab: indexed under that name
  kNameCut,     // the name is longer than its field and no long-name index keeps it
};

// The record counts of the whole build, across all areas.
struct ListCounters {
  int32_t path_count = 0;
  int32_t file_count = 0;  // also the number of the last description record
};

// What is kept from one piece to the next within one list file.
struct ListFileState {
  std::string remembered_directory;  // empty at the start of each list file
  std::string raw_directory;         // the remembered one as written
};

// The records one piece gives, in the order they are written: a path
// record when the entry's directory changed, then a main and a description
// record for an entry. The texts are reused from piece to piece; the
// description is a view of the piece, valid as long as the piece.
// With long names, the whole directory of that path record and the whole
// name of that main record when their fields cannot hold them.
struct PieceRecords {
  bool has_path = false;
  PathIndexRecord path;
  bool has_file = false;
  MainIndexRecord main;
  std::string_view desc;  // the description record's text
  bool has_long_path = false;
  std::string long_path;  // as written, for path record main.path_no
  bool has_long_name = false;
  std::string long_name;  // as written, for main record main.desc_no
  ListFinding finding = ListFinding::kNone;
};

// Whether a list-file name needs a long-name entry: more than 12
// characters, more than 8 before its first dot (or no dot), or a second
// dot.
bool needs_long_name(std::string_view name);

// Whether a directory needs a long-name entry: longer than the path field.
bool needs_long_path(std::string_view directory);

// Whether a piece is skipped for its head: its first two characters less
// leading blanks, tabs, CR and LF are empty, "+", ";" or the bytes 2D EB.
bool is_skipped_head(std::string_view piece);

// Turns one piece read from a list file (line end included, as read) into
// the records it gives, counting the records in counters. A piece that is
// skipped, or that has no blank after its name, gives nothing; out.finding
// says what of a line that is no comment was lost.
void parse_list_piece(std::string_view piece, const ListArea& area,
                      ListCounters& counters, ListFileState& state,
                      PieceRecords& out);
