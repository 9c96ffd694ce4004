// Fuzz target: the long-name index reader and long-name matching.
//
// Input: the bytes of a long-name index file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/long_name_index.h"
#include "fuzz/fuzz_support.h"
#include "varnek/requests/long_names.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// What a loaded index promises its readers: entries of each kind in
// rising order, texts that fit, are found by their number, and survive
// being written again.
void check_entries(const std::vector<std::pair<int32_t, std::string>>& list,
                   LongEntryKind kind, std::string& encoded) {
  int32_t before = 0;
  for (const auto& [number, text] : list) {
    require(number > before);
    before = number;
    require(!text.empty() && text.size() <= kMaxLongText);
    require(text.find('\0') == std::string::npos);
    encoded += encode_long_entry(kind, number, text);
  }
}

void check_matching(const std::string& name) {
  std::string key = long_name_key(name);
  require(matches_long_name("*", key));
  // A name without wildcard characters matches its own key.
  if (key.find_first_of("*?") == std::string::npos) require(matches_long_name(key, key));
  require(matches_long_name(std::string(key.size(), '?'), key));
  require(!matches_long_name(std::string(key.size() + 1, '?'), key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LongNameIndex index;
  bool parsed = parse_long_name_index(bytes, index);
  if (!parsed) require(index.empty());

  // The file reader gives what the decoder gives.
  fuzz::write_file("long.idx", bytes);
  LongNameIndex loaded;
  LongIndexLoad load = load_long_name_index("long.idx", loaded);
  require((load == LongIndexLoad::kLoaded) == parsed);
  require(loaded.names == index.names && loaded.paths == index.paths);
  fuzz::expect_no_open_files("load_long_name_index");
  if (!parsed) return 0;

  std::string encoded = long_index_header();
  check_entries(index.names, LongEntryKind::kMain, encoded);
  check_entries(index.paths, LongEntryKind::kPath, encoded);
  LongNameIndex again;
  require(parse_long_name_index(encoded, again));
  require(again.names == index.names && again.paths == index.paths);
  for (const auto& [number, text] : index.names) {
    require(index.name_of(number) != nullptr && *index.name_of(number) == text);
    check_matching(text);
  }
  for (const auto& [number, text] : index.paths) {
    require(index.path_of(number) != nullptr && *index.path_of(number) == text);
  }
  return 0;
}
