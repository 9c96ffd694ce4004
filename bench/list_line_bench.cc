// Micro-benchmarks of tolvik's list-file line parser.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_names.h"
#include "tolvik/list_line.h"

namespace {

// Times parse_list_piece over prepared lines in three shapes, and once more with the encoding of
// the main and description records added. The lines are built before the timed loop and come from
// a fixed seed or a fixed text, so runs compare the same input. One iteration is a pass over the
// whole set, so a reported time covers 4096 lines, while the item rate is per line.
constexpr std::size_t kLineCount = 4096;

// List-file pieces as read: name, blanks, description, CR LF.
std::vector<std::string> entry_lines(std::string_view directory) {
  std::vector<std::string> lines;
  for (const std::string& name : bench_names(kLineCount)) {
    std::string line(directory);
    line += name;
    // Pads to column 13 but leaves at least one blank after the name: QWERT001.ZIP (12) grows to
    // 13, a 7Z name (11) gets two blanks, and \UTIL\QWERT001.ZIP (18) grows to 19.
    line.resize(std::max(line.size() + 1, std::size_t{13}), ' ');
    line += "Archive mailer patch os/2 graphics release backup disk\r\n";
    lines.push_back(line);
  }
  return lines;
}

// Parses every piece once per iteration; items are pieces, bytes their size.
void parse_lines(benchmark::State& state,
                 const std::vector<std::string>& lines) {
  // These objects live through the whole run, so their construction is not timed and whatever the
  // parser keeps in them carries over between passes.
  ListArea area;
  area.access_level = 1;
  area.path_no = 1;
  ListCounters counters;
  ListFileState file_state;
  PieceRecords out;
  int64_t bytes = 0;
  for (const std::string& line : lines) bytes += static_cast<int64_t>(line.size());
  for (auto _ : state) {
    for (const std::string& line : lines) {
      parse_list_piece(line, area, counters, file_state, out);
      benchmark::DoNotOptimize(out.has_file);
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(lines.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ParseListPiece_Plain(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count.
  static const std::vector<std::string> lines = entry_lines("");
  parse_lines(state, lines);
}
BENCHMARK(BM_ParseListPiece_Plain);

void BM_ParseListPiece_Directory(benchmark::State& state) {
  static const std::vector<std::string> lines = entry_lines("\\UTIL\\");
  parse_lines(state, lines);
}
BENCHMARK(BM_ParseListPiece_Directory);

void BM_ParseListPiece_Continuation(benchmark::State& state) {
  static const std::vector<std::string> lines(
      kLineCount, std::string(25, ' ') + "| more description text\r\n");
  parse_lines(state, lines);
}
BENCHMARK(BM_ParseListPiece_Continuation);

// The parser and the encoding of the records it gives, as one entry costs
// the builder before its bytes are written.
void BM_ParseAndEncode_Plain(benchmark::State& state) {
  static const std::vector<std::string> lines = entry_lines("");
  ListArea area;
  area.access_level = 1;
  area.path_no = 1;
  ListCounters counters;
  ListFileState file_state;
  PieceRecords out;
  IndexSetWriter writer;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      parse_list_piece(line, area, counters, file_state, out);
      // Both encodings take the records just parsed from this line, so the parse must come first.
      benchmark::DoNotOptimize(writer.encode_main(out.main).data());
      benchmark::DoNotOptimize(writer.encode_desc_text(out.desc).data());
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_ParseAndEncode_Plain);

}  // namespace

BENCHMARK_MAIN();
