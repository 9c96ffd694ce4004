// Fuzz target: the name index reader, and the writer's sort against the reader.
//
// Input: the bytes of a name index file. Their 16-byte pieces are also taken
// as the name fields of a main index whose name index is built and read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/area_spelling.h"
#include "common/index_records.h"
#include "common/little_endian.h"
#include "common/name_index.h"
#include "common/name_index_check.h"
#include "fuzz/fuzz_support.h"
#include "tolvik/block_writer.h"
#include "tolvik/name_index_writer.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The name of a field up to its NUL.
std::string field_name(const char* field) {
  std::size_t length = 0;
  while (length < kMainNameField && field[length] != '\0') ++length;
  return std::string(field, length);
}

// Whatever the file holds, a lookup never names a record outside it.
void read_given_file(std::string_view bytes) {
  fuzz::write_file("given.idx", bytes);
  NameIndexHeader header;
  FileIdentity main;
  if (decode_name_header(bytes, header)) main = header.main;
  NameIndexReader reader;
  if (!reader.open("given.idx", main)) return;
  require(decode_name_header(bytes, header));
  for (std::string_view text : {"", "A", "QWERT", "FILE0001.ZIP"}) {
    for (bool prefix : {false, true}) {
      std::vector<uint32_t> found;
      if (reader.find(text, prefix, found)) {
        for (uint32_t record : found) require(record < header.entries);
      }
    }
  }
  for (uint32_t record : reader.separated()) require(record < header.entries);
}

// Whatever the spelling table holds, an area's directory taken from it is
// absolute, and the check of the whole file ends.
void read_given_spellings(std::string_view bytes) {
  NameIndexHeader header;
  if (!decode_name_header(bytes, header)) return;
  check_name_index_file("given.idx", header.main);
  // The table's own head names the path index it is taken for.
  FileIdentity paths;
  const int64_t at = name_spellings_at(header);
  if (at < 0 || static_cast<uint64_t>(at) + kSpellingHeadSize > bytes.size()) return;
  const char* head = bytes.data() + at;
  const uint32_t records = load_le32(head);
  paths.device = load_le64(head + 8);
  paths.inode = load_le64(head + 16);
  paths.size = static_cast<int64_t>(load_le64(head + 24));
  paths.modified_seconds = static_cast<int64_t>(load_le64(head + 32));
  paths.modified_nanoseconds = static_cast<int64_t>(load_le64(head + 40));
  AreaSpellingReader reader;
  if (!reader.open("given.idx", paths)) return;
  for (int32_t number : {0, 1, 2, static_cast<int32_t>(records), -1}) {
    for (std::string_view text : {"\\", "/FILES/\\", "C:\\FILES\\A\\"}) {
      std::string host = reader.directory(number, text);
      require(host.empty() || host.front() == '/');
    }
  }
}

// A name index built from the fields finds each field's record by its
// name and by every lead of it.
void build_and_read(std::string_view bytes) {
  const std::size_t count = std::min<std::size_t>(bytes.size() / kMainNameField, 600);
  std::vector<std::string> records;
  NameIndexWriter writer(16);  // runs of 16: every input of some size merges
  writer.set_scratch_directory(".");
  for (std::size_t i = 0; i < count; ++i) {
    std::string record(kMainRecordSize, '\0');
    std::memcpy(record.data(), bytes.data() + i * kMainNameField, kMainNameField);
    writer.add(record.data());
    records.push_back(record);
  }
  FileIdentity main;
  main.size = static_cast<int64_t>(count * kMainRecordSize);
  {
    BlockWriter out;
    require(out.create("built.idx"));
    require(writer.finish(out, main));
    require(out.close() && out.put_in_place());
  }
  NameIndexReader reader;
  require(reader.open("built.idx", main));
  for (uint32_t r = 0; r < count; r += 7) {
    std::string name = field_name(records[r].data());
    for (std::size_t lead : {name.size(), std::size_t{1}, std::size_t{0}}) {
      if (lead > name.size()) continue;
      std::vector<uint32_t> found;
      require(reader.find(name.substr(0, lead), lead < name.size() || lead == 0, found));
      require(std::find(found.begin(), found.end(), r) != found.end());
    }
    bool separated = name.find_first_of("\\:") != std::string::npos;
    require(std::binary_search(reader.separated().begin(), reader.separated().end(), r) ==
            separated);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  read_given_file(bytes);
  read_given_spellings(bytes);
  build_and_read(bytes);
  fuzz::clean_scratch();
  fuzz::expect_no_open_files("name index");
  return 0;
}
