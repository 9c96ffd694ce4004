// Micro-benchmarks of the index name matcher and the 8.3 form.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_names.h"
#include "varnek/scan/name_forms.h"

namespace {

// Times matches_name for one request against 4096 generated names, and normalize_name_83 over the
// same names and on a single pattern. The requests range from a full name through wildcards to
// *.*, so their rates can be set side by side. The name list is built once, on first use, and
// shared.
constexpr std::size_t kNameCount = 4096;

const std::vector<std::string>& names() {
  static const std::vector<std::string> all = bench_names(kNameCount);
  return all;
}

// One request against a run of index names, as the request loop does for
// every record; items are name comparisons.
void match_against_names(benchmark::State& state, const std::string& request) {
  const std::vector<std::string>& all = names();
  // Summed over all passes and handed to DoNotOptimize, so the compiler cannot drop the
  // comparisons.
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const std::string& name : all) {
      hits += matches_name(request, name) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(all.size()));
}

void BM_MatchesName_Plain(benchmark::State& state) {
  match_against_names(state, names()[kNameCount / 2]);
}
BENCHMARK(BM_MatchesName_Plain);

void BM_MatchesName_PlainAbsent(benchmark::State& state) {
  // Generated names have 0 in the sixth place, where this one has H, so none equals it.
  match_against_names(state, "NOSUCH01.ZIP");
}
BENCHMARK(BM_MatchesName_PlainAbsent);

void BM_MatchesName_Star(benchmark::State& state) {
  match_against_names(state, names()[7].substr(0, 5) + "*.ZIP");
}
BENCHMARK(BM_MatchesName_Star);

void BM_MatchesName_Question(benchmark::State& state) {
  // For QWERT001.ZIP this gives QWERT00?.*, with the question mark on the digit that varies.
  match_against_names(state, names()[7].substr(0, 5) + "00?.*");
}
BENCHMARK(BM_MatchesName_Question);

void BM_MatchesName_AllFiles(benchmark::State& state) {
  match_against_names(state, "*.*");
}
BENCHMARK(BM_MatchesName_AllFiles);

void BM_NormalizeName83(benchmark::State& state) {
  const std::vector<std::string>& all = names();
  for (auto _ : state) {
    for (const std::string& name : all) {
      benchmark::DoNotOptimize(normalize_name_83(name));
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_NormalizeName83);

void BM_NormalizeName83_Pattern(benchmark::State& state) {
  const std::string pattern = "ABC*.Z?P";
  // One iteration is a single call here, not a pass over 4096 names.
  for (auto _ : state) {
    benchmark::DoNotOptimize(normalize_name_83(pattern));
  }
}
BENCHMARK(BM_NormalizeName83_Pattern);

}  // namespace

BENCHMARK_MAIN();
