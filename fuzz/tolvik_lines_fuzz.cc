// Fuzz target: tolvik's configuration and area lines, and the pieces of a
// list file turned into index records.
//
// Input: tolvik.cfg lines, a 0x1E byte, then the list file of the first
// area line (or of a default area when there is none).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/host/text_file.h"
#include "common/index_records.h"
#include "fuzz/fuzz_support.h"
#include "tolvik/area_line.h"
#include "tolvik/list_line.h"
#include "tolvik/settings.h"

namespace {

constexpr char kListFile[] = "files.bbs";

void require(bool condition) {
  if (!condition) std::abort();
}

// A parsed area keeps to its widths.
void check_area(const AreaLine& area) {
  require(area.directory.size() <= kMaxAreaDirectory);
  require(!area.list_file.empty() && area.list_file.size() <= kMaxListFileName);
  require(area.password.size() <= kMaxAreaPassword);
  require(area.access_level >= 1 && area.access_level <= 3);
}

// The records of a piece survive their codec within their field widths.
void check_records(IndexSetWriter& writer, const PieceRecords& out,
                   const ListCounters& counters) {
  if (out.has_path) {
    PathIndexRecord path = decode_path_record(writer.encode_path(out.path).data());
    require(path.path.size() < kPathField);
    require(path.password.size() < kPasswordField);
  }
  if (out.has_file) {
    MainIndexRecord main = decode_main_record(writer.encode_main(out.main).data());
    require(main.name.size() < kMainNameField);
    require(main.desc_no == counters.file_count);
    require(main.path_no >= 1 && main.path_no <= counters.path_count);
    DescIndexRecord desc = decode_desc_record(writer.encode_desc_text(out.desc).data());
    require(desc.text.size() < kDescField);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto [config, list] = fuzz::split_at(bytes, '\x1e');
  IndexSet mode = size % 2 == 0 ? IndexSet::kHardDisk : IndexSet::kCd;
  TolvikSettings settings;
  AreaLine first;
  bool have_area = false;
  for (std::string_view raw : fuzz::split_lines(config)) {
    std::string line(raw);
    if (!prepare_config_line(line)) continue;
    take_setting_line(line, mode, settings);
    if (!line.starts_with(area_prefix(mode))) continue;
    AreaLine area;
    if (!parse_area_line(line, area)) continue;
    check_area(area);
    if (!have_area) first = area;
    have_area = true;
  }
  require(settings.paths.main_index.size() <= kMaxIndexPath);

  ListArea area;
  area.password = first.password;
  area.access_level = first.access_level;
  area.path_no = 1;
  area.on_cd = mode == IndexSet::kCd ? 1 : 0;
  area.desc_column = desc_column(settings);
  require(area.desc_column >= 1);

  fuzz::write_file(kListFile, list);
  TextReader in;
  require(in.open(kListFile));
  ListCounters counters{1, 0};
  ListFileState state;
  PieceRecords out;
  IndexSetWriter writer;
  std::string piece;
  while (in.read_piece(piece, kMaxListPiece)) {
    parse_list_piece(piece, area, counters, state, out);
    check_records(writer, out, counters);
  }
  in.close();
  fuzz::expect_no_open_files("parse_list_piece");
  fuzz::clean_scratch();
  return 0;
}
