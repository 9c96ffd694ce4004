// Tests of the records a name index names for a scan: merged lookups and the cut that ends them early.
#include "varnek/scan/indexed_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/index_records.h"
#include "common/name_index.h"
#include "scratch_dir.h"
#include "tolvik/block_writer.h"
#include "tolvik/name_index_writer.h"

namespace {

using Lookups = std::vector<NameLookup>;

std::string shown(const Lookups& lookups) {
  std::string text;
  for (const NameLookup& lookup : lookups) text += lookup.text + (lookup.prefix ? "* " : " ");
  return text;
}

TEST(IndexedRecordsTest, EqualAndCoveredLookupsMerge) {
  struct Case {
    const char* what;
    Lookups given;
    Lookups kept;
  } cases[] = {
      {"one lead many times", {{"A", true}, {"A", true}, {"A", true}}, {{"A", true}}},
      {"one name twice", {{"AB.ZIP", false}, {"AB.ZIP", false}}, {{"AB.ZIP", false}}},
      {"names and a lead under a shorter lead",
       {{"QWERT1.ZIP", false}, {"Q", true}, {"QW", true}, {"Q", false}},
       {{"Q", true}}},
      {"a name equal to a lead", {{"AB", false}, {"AB", true}}, {{"AB", true}}},
      {"a name shorter than a lead stays", {{"AB", true}, {"A", false}},
       {{"A", false}, {"AB", true}}},
      {"unrelated leads and names, in text order",
       {{"B", true}, {"AC.ZIP", false}, {"A1", true}, {"BX", false}},
       {{"A1", true}, {"AC.ZIP", false}, {"B", true}}},
      {"a to z compare as upper case", {{"foo.zip", false}, {"FOO.ZIP", false}, {"f", true}},
       {{"F", true}}},
      {"bytes from 0x80 stay apart", {{"\x84X", false}, {"\x8EX", false}},
       {{"\x84X", false}, {"\x8EX", false}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lookups lookups = c.given;
    merge_name_lookups(lookups);
    EXPECT_EQ(shown(lookups), shown(c.kept));
  }
}

// A main index of the names and its name index, as tolvik writes them.
class IndexedRecordsFiles : public ::testing::Test {
 protected:
  void write_set(const std::vector<std::string>& names) {
    names_ = names;
    std::string bytes;
    for (const std::string& name : names) {
      std::string record(kMainRecordSize, '\0');
      std::memcpy(record.data() + kMainNameAt, name.data(),
                  std::min(name.size(), kMainNameField - 1));
      bytes += record;
    }
    s_.write("MAIN.IDX", bytes);
    ASSERT_TRUE(main_.open(s_.path("MAIN.IDX")));
    FileIdentity identity;
    ASSERT_TRUE(main_.identity(identity));
    NameIndexWriter writer;
    writer.set_scratch_directory(s_.dir().string());
    for (std::size_t r = 0; r < names.size(); ++r) {
      writer.add(bytes.data() + r * kMainRecordSize);
    }
    BlockWriter out;
    ASSERT_TRUE(out.create(s_.path("NAMES.IDX")));
    ASSERT_TRUE(writer.finish(out, identity));
    ASSERT_TRUE(out.close());
    ASSERT_TRUE(out.put_in_place());
  }

  // A scan of the requests, each tried by name only.
  static void describe(RecordScan& scan, const std::vector<std::string>& requests) {
    ASSERT_TRUE(scan.reset(requests.size()));
    for (std::size_t k = 0; k < requests.size(); ++k) {
      scan.describe(k, requests[k]);
      scan.set_role(k, ScanRole::kByName);
    }
  }

  ScratchDir s_;
  MainIndexReader main_;
  std::vector<std::string> names_;
};

// The name of record r when the first a records begin with "A".
std::string record_name(std::size_t r, std::size_t a) {
  return (r < a ? "A" : "B") + std::to_string(100000 + r);
}

// The names of n records, all unique and without an extension: the first
// a begin with "A", the others with "B".
std::vector<std::string> names_with_leads(std::size_t n, std::size_t a) {
  std::vector<std::string> names;
  for (std::size_t r = 0; r < n; ++r) names.push_back(record_name(r, a));
  return names;
}

// A request list of one lead with many tails: A*0 to A*<count - 1>.
std::vector<std::string> same_lead(std::size_t count) {
  std::vector<std::string> requests;
  for (std::size_t i = 0; i < count; ++i) requests.push_back("A*" + std::to_string(i));
  return requests;
}

TEST_F(IndexedRecordsFiles, LookupsStopOnceTheCutIsPassed) {
  // At 6000 records the cut is 4096 records (a 256th of them is less).
  constexpr std::size_t kRecords = 6000;
  constexpr std::size_t kCut = 4096;
  struct Case {
    const char* what;
    std::size_t with_a;  // records whose name begins with "A"
    std::vector<std::string> requests;
    std::size_t from;
    IndexedRecords result;
  } cases[] = {
      {"one lead 10,000 times, below the cut", 3000, same_lead(10000), 0,
       IndexedRecords::kFound},
      {"one lead 10,000 times, above the cut", 5000, same_lead(10000), 0,
       IndexedRecords::kUnusable},
      {"above the cut, but not after from", 5000, {"A*", "A*1", "A*2"}, 3000,
       IndexedRecords::kFound},
      {"names under their own lead count once", kCut,
       {"A*", "A*1", record_name(0, kCut), record_name(kCut - 1, kCut)}, 0,
       IndexedRecords::kFound},
      {"one more name passes the cut", kCut, {"A*", record_name(kCut, kCut)}, 0,
       IndexedRecords::kUnusable},
      {"two leads together pass the cut", 3000, {"A*", "B*"}, 0, IndexedRecords::kUnusable},
      {"a leading star", 10, {"*0"}, 0, IndexedRecords::kUnusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_set(names_with_leads(kRecords, c.with_a));
    RecordScan scan;
    describe(scan, c.requests);
    std::vector<uint32_t> records;
    IndexedRecords result =
        indexed_records(scan, s_.path("NAMES.IDX"), main_, c.from, records);
    EXPECT_EQ(result, c.result);
    if (result == IndexedRecords::kFound) {
      // Every case found here asks for the names that begin with "A":
      // each record of them once, in file order.
      std::vector<uint32_t> a_records;
      for (uint32_t r = static_cast<uint32_t>(c.from); r < c.with_a; ++r) a_records.push_back(r);
      EXPECT_EQ(records, a_records);
    } else {
      // What the lookups kept is bounded by the cut, whatever they ask for.
      EXPECT_LE(records.size(), kCut + 1);
    }
    main_.close();
  }
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A set of names with extensions, in both cases, some with a separator.
std::vector<std::string> mixed_names() {
  std::vector<std::string> names;
  const char* extensions[] = {".ZIP", ".TXT", ".zip", ".ARJ"};
  for (std::size_t r = 0; r < 400; ++r) {
    std::string stem = (r % 3 == 0 ? "qwert" : "QWERT") + std::to_string(100 + r % 200);
    names.push_back(stem + extensions[r % 4]);
  }
  names.push_back("QW\\ABC.ZIP");
  names.push_back("QWERT:X.TXT");
  names.push_back("Q.ZIP");
  return names;
}

TEST_F(IndexedRecordsFiles, KeysUnderALeadAreTriedBeforeTheirRecordIsKept) {
  struct Case {
    const char* what;
    std::vector<std::string> requests;
  } cases[] = {
      {"one pattern", {"QWERT1?0.ZIP"}},
      {"a pattern in lower case", {"qwert2*.zip"}},
      {"patterns and names under one lead",
       {"Q*.TXT", "QWERT150.ARJ", "qwert151.zip", "QWERT10?.*"}},
      {"a pattern that matches every name of its lead", {"QWERT*.*"}},
      {"a pattern that matches nothing", {"QWERTZ*.ZIP"}},
      {"two leads", {"QWERT19?.ZIP", "Q.*"}},
  };
  const std::vector<std::string> names = mixed_names();
  write_set(names);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordScan scan;
    describe(scan, c.requests);
    std::vector<uint32_t> records;
    ASSERT_EQ(indexed_records(scan, s_.path("NAMES.IDX"), main_, 0, records),
              IndexedRecords::kFound);
    // Exactly the records a request matches, and those whose name holds a
    // separator (a pattern is matched by the part after it).
    std::vector<uint32_t> want;
    for (uint32_t r = 0; r < names.size(); ++r) {
      bool separated = names[r].find_first_of("\\:") != std::string::npos;
      bool matched = false;
      for (const std::string& request : c.requests) {
        // A plain name finds its key, the name in upper case.
        matched = matched || (is_wildcard_name(request) ? matches_name(request, names[r])
                                                        : upper(request) == upper(names[r]));
      }
      if (matched || separated) want.push_back(r);
    }
    EXPECT_EQ(records, want);
  }
  main_.close();
}

}  // namespace
