// Fuzz target: the long-name index reader and long-name matching.
//
// Input: the bytes of a long-name index file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/long_name_index.h"
#include "fuzz/fuzz_support.h"
#include "varnek/requests/long_names.h"

namespace {

using Entries = std::vector<std::pair<LongEntryKind, std::pair<int32_t, std::string>>>;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_matching(const std::string& name) {
  std::string key = long_name_key(name);
  require(matches_long_name("*", key));
  // A name without wildcard characters matches its own key.
  if (key.find_first_of("*?") == std::string::npos) require(matches_long_name(key, key));
  require(matches_long_name(std::string(key.size(), '?'), key));
  require(!matches_long_name(std::string(key.size() + 1, '?'), key));
}

// What a read index promises: names in rising order with texts that fit,
// keys that lookups give in order, directories that fit.
void read_all(LongNameIndexReader& reader, Entries& names) {
  int32_t number = 0;
  int32_t before = 0;
  std::string_view text;
  while (reader.next_name(number, text)) {
    require(number > before);
    before = number;
    require(valid_long_text(LongEntryKind::kMain, text));
    names.push_back({LongEntryKind::kMain, {number, std::string(text)}});
  }
  std::string previous;
  reader.find_keys("", true, [&](std::string_view key, int32_t) {
    require(std::string(key) >= previous);
    previous = key;
    return true;
  });
  for (int32_t record = 1; record < 64; ++record) {
    const std::string* path = reader.path_of(record);
    if (path != nullptr) require(valid_long_text(LongEntryKind::kPath, *path));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::write_file("long.idx", bytes);
  Entries names;
  {
    LongNameIndexReader reader;
    if (reader.open("long.idx") == LongIndexOpen::kOpened) read_all(reader, names);
  }
  fuzz::expect_no_open_files("LongNameIndexReader");

  // The names read, written again, are found by their keys.
  fuzz::write_file("again.idx", make_long_name_index(names));
  LongNameIndexReader again;
  require(again.open("again.idx") == LongIndexOpen::kOpened && again.check_whole());
  again.close();
  require(again.open("again.idx") == LongIndexOpen::kOpened);
  for (const auto& named : names) {
    // A structured binding is not captured by the lambda below in C++20.
    const auto& entry = named.second;
    bool found = false;
    require(again.find_keys(long_name_key(entry.second), false, [&](std::string_view, int32_t r) {
      found = found || r == entry.first;
      return true;
    }));
    require(found);
    check_matching(entry.second);
  }
  return 0;
}
