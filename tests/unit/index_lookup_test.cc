// Tests of name matching, 8.3 forms, report rows and sending one indexed file.
#include "varnek/requests/indexed_send.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/host/files.h"
#include "varnek/requests/pass_files.h"
#include "varnek/requests/report.h"
#include "varnek/run/fatal.h"
#include "varnek/scan/name_forms.h"
#include "varnek/scan/name_key.h"
#include "varnek/scan/scan_tables.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

TEST(IndexLookupTest, EightThreeForms) {
  struct Case {
    const char* text;
    const char* form;  // nullptr: none
  } cases[] = {
      {"FOO*.Z?P", "FOO?????.Z?P"},
      {"README", "README  .   "},
      {"FOO*", "FOO?????.   "},
      {"*.*", "????????.???"},
      {"*", "????????.   "},
      {"", "        .   "},
      {"FOO.ZIP", "FOO     .ZIP"},
      {"FOO.ZIPX", "FOO     .ZIP"},
      {"ABCDEFGH.ZIP", "ABCDEFGH.ZIP"},
      {"ABCDEFGHIJ", "ABCDEFGHIJ  "},        // 9 or more without a dot: no dot
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"},
      {"ABCDEFGHI*", "ABCDEFGHI   "},        // "*" past the name part fills nothing
      {"C:\\DIR\\foo.zip", "FOO     .ZIP"},  // directory skipped, ASCII upper-cased
      {"A:b.\x84", "B       .\x84  "},       // an umlaut stays
      {"ABCDEFGHI.TXT", nullptr},
      {"A.B.C", nullptr},  // the second dot comes after 8 characters
      {"FOO.TAR.GZ", "FOO     .TAR"},  // the form is full before the second dot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<std::string> form = normalize_name_83(c.text);
    if (c.form == nullptr) {
      EXPECT_FALSE(form.has_value()) << *form;
    } else {
      ASSERT_TRUE(form.has_value());
      EXPECT_EQ(*form, c.form);
    }
  }
}

TEST(IndexLookupTest, FillWildcardsCopiesOnlyIntoQuestionMarks) {
  std::string pattern = "FOO?????.Z?P";
  fill_wildcards("FOOBAR  .ZIP", pattern);
  EXPECT_EQ(pattern, "FOOBAR  .ZIP");
  pattern = "??X";
  fill_wildcards("A", pattern);  // stops where the name's form ends
  EXPECT_EQ(pattern, "A?X");
}

TEST(IndexLookupTest, MatchingPlainAndWildcardNames) {
  struct Case {
    const char* request;
    const char* name;
    bool match;
  } cases[] = {
      {"*.ZIP", "FOO.ZIP", true},     {"*.ZIP", "A.ZIP", true},
      {"*.ZIP", "FOO.ZI", false},     {"FOO?.ZIP", "FOO.ZIP", true},
      {"FOO?.ZIP", "FOOD.ZIP", true}, {"FOO?.ZIP", "FOODS.ZIP", false},
      {"F*.*", "FOO.ZIP", true},      {"F*.*", "F", true},
      {"F*.*", "GOO.ZIP", false},     {"FOO", "FOO", true},
      {"FOO", "FOO.ZIP", false},      {"FOO*", "FOO.ZIP", false},
      {"FOO*", "FOOBAR", true},       {"*", "README", true},
      {"*", "READ.ME", false},        {"foo", "FOO", false},  // plain: byte for byte
      {"f*.zip", "FOO.ZIP", true},    // patterns are upper-cased
      // Without an 8.3 form nothing matches by wildcard; a plain name still
      // matches exactly.
      {"*.*", "LONGNAME12.ZIP", false}, {"LONGNAME1?.ZIP", "LONGNAME12.ZIP", false},
      {"LONGNAME12.ZIP", "LONGNAME12.ZIP", true},
      {"ABCDEFGHI?", "ABCDEFGHIJ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " / " + c.name);
    EXPECT_EQ(matches_name(c.request, c.name), c.match);
  }
}

TEST(IndexLookupTest, ReportRowsBreakLongDescriptions) {
  const std::string blanks24(24, ' ');
  const std::string a53(53, 'a');
  struct Case {
    const char* what;
    std::string description;
    int64_t size;
    std::string rows;
  } cases[] = {
      {"short, kept as read", " Text  ", 5, "FOO.ZIP              5   Text  \n"},
      {"empty file", "", 0, "FOO.ZIP              0  \n"},
      {"a million bytes", "x", 1000000, "FOO.ZIP        1000000  x\n"},
      {"exactly 53", a53, 1, "FOO.ZIP              1  " + a53 + "\n"},
      {"54th is a blank", a53 + " rest", 1,
       "FOO.ZIP              1  " + a53 + " \n" + blanks24 + "rest\n"},
      {"broken at the last blank", "word " + std::string(50, 'b') + " tail", 1,
       "FOO.ZIP              1  word \n" + blanks24 + std::string(50, 'b') + " \n" +
           blanks24 + "tail\n"},
      {"no blank: after 54", std::string(60, 'c'), 1,
       "FOO.ZIP              1  " + std::string(54, 'c') + "\n" + blanks24 + "cccccc\n"},
      {"rest trimmed, empty rest dropped", a53 + " \t  ", 1,
       "FOO.ZIP              1  " + a53 + " \n"},
      {"four lines", std::string(30, 'd') + " " + std::string(30, 'e') + " " +
                          std::string(30, 'f') + " " + std::string(30, 'g'),
       1,
       "FOO.ZIP              1  " + std::string(30, 'd') + " \n" + blanks24 +
           std::string(30, 'e') + " \n" + blanks24 + std::string(30, 'f') + " \n" +
           blanks24 + std::string(30, 'g') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sent_file_rows("FOO.ZIP", c.size, c.description), c.rows);
  }
  EXPECT_EQ(sent_file_rows("LONGNAME12.ZIP", 7, "d"), "LONGNAME12.ZIP         7  d\n");
}

// The quick tests of a scan never rule out a match that matches_name
// finds: the first two bytes (RecordGate), the lead of the 8.3 form and
// the name part before a dot or "*".
TEST(IndexLookupTest, QuickTestsNeverRuleOutAMatch) {
  const std::vector<std::string> names = {
      "FOO.ZIP", "FOO", "F", "", ".ZIP", "*.ZIP", "*", "FO*.Z", "A.B.C", "FOOD.ZIP", "LONGNAME12.ZIP",
      "ABCDEFGHIJKLMNOP", "fo?.zip", "F.", "FO", "FOO BAR", "B*.Z", ".*", "\x81\x9A.ZIP", "FOOBARBAZ",
      "food.zip", "FoOd1.ZIP", "FOOX.ZIP", "FO O.Z", "\x81\x9A" "ab.ZIP"};
  const std::vector<std::string> patterns = {
      "*.ZIP", "F*", "*.*", "?.ZIP", "FOO?.ZIP", "??", ".*", "A*.*", "A.Z?P", "FO?.ZIP", "F?O.*",
      "?O*", "*", "FOO*.ZIP", "*B*", ".Z*", "F.*", "FOOBARBAZ*", "FO*", "FOO BAR*", "\x81*", "B?.Z",
      "FOOBARBAZ?", "F?", "FO*.Z", "FOOD*", "food?.zip", "FOO?*.*", "FO O*", "\x81\x9A" "AB*"};
  for (const std::string& name : names) {
    std::string field = name;
    field.resize(kMainNameField, '\0');
    NameKey key = field_name_key(field.data());
    FormLead lead = form_lead(key);
    Form83 form;
    if (make_form_83(name, form)) {
      SCOPED_TRACE(name);
      EXPECT_EQ(lead.first, static_cast<unsigned char>(form.chars[0]));
      EXPECT_EQ(lead.second, static_cast<unsigned char>(form.chars[1]));
    }
    for (const std::string& pattern : patterns) {
      SCOPED_TRACE(name + " / " + pattern);
      Form83 pattern_form;
      ASSERT_TRUE(make_form_83(pattern, pattern_form));
      if (!matches_name(pattern, name)) continue;
      PatternEntry entry{0, static_cast<unsigned char>(pattern_form.chars[0]),
                         static_cast<unsigned char>(pattern_form.chars[1])};
      EXPECT_TRUE(lead_may_match(entry, lead));
      EXPECT_TRUE(name_part_may_match(pattern_form, field.data()));
      RecordGate gate;
      gate.add_pattern(pattern_form);
      EXPECT_TRUE(gate.pair_may_meet(field.data()));
      EXPECT_TRUE(gate.may_meet(field.data()));
    }
    if (name.size() <= kMainNameField) {
      NameKey plain_key;
      ASSERT_TRUE(text_name_key(name, plain_key));
      RecordGate gate;
      gate.add_plain(plain_key);
      EXPECT_TRUE(gate.pair_may_meet(field.data())) << name;
      EXPECT_TRUE(gate.may_meet(field.data())) << name;
    }
  }
  // And they do rule out what differs early.
  Form83 pattern_form;
  ASSERT_TRUE(make_form_83("FOO*.ZIP", pattern_form));
  EXPECT_FALSE(name_part_may_match(pattern_form, std::string("FXO.ZIP\0\0\0\0\0\0\0\0\0", 16).data()));
  EXPECT_FALSE(lead_may_match({0, 'F', 'O'}, {'F', 'X'}));
  RecordGate gate;
  gate.add_pattern(pattern_form);
  EXPECT_FALSE(gate.pair_may_meet("GO.ZIP\0\0\0\0\0\0\0\0\0\0"));
  EXPECT_TRUE(gate.pair_may_meet("F\0GARBAGE"));
  // Past the first two bytes: the first four, upper-cased, unless one of
  // them ends the name part.
  RecordGate quads;
  ASSERT_TRUE(make_form_83("FOOD*.ZIP", pattern_form));
  quads.add_pattern(pattern_form);
  NameKey plain_key;
  ASSERT_TRUE(text_name_key("BARBAZ", plain_key));
  quads.add_plain(plain_key);
  EXPECT_TRUE(quads.may_meet("fOoD1.ZIP\0\0\0\0\0\0\0"));
  EXPECT_FALSE(quads.may_meet("FOOX.ZIP\0\0\0\0\0\0\0\0"));
  EXPECT_TRUE(quads.may_meet("FOO.ZIP\0\0\0\0\0\0\0\0\0"));
  EXPECT_TRUE(quads.may_meet("BARBAZ\0\0\0\0\0\0\0\0\0\0"));
  EXPECT_FALSE(quads.may_meet("barbaz\0\0\0\0\0\0\0\0\0\0"));
  EXPECT_FALSE(quads.may_meet("BARN\0\0\0\0\0\0\0\0\0\0\0\0"));
  // A name of two bytes has its NUL as third byte: it is ruled out unless
  // a name of that pair allows a NUL there.
  EXPECT_FALSE(quads.may_meet("BA\0GARBAGE\0\0\0\0\0"));
  ASSERT_TRUE(text_name_key("BA", plain_key));
  quads.add_plain(plain_key);
  EXPECT_TRUE(quads.may_meet("BA\0GARBAGE\0\0\0\0\0"));
}

// The third byte of a name decides where its first two do not: for a
// plain name it must be the name's own; for a pattern it must give the
// pattern's third character (in either case), or break the form, or the
// pattern has "?" there; a pair that breaks the form itself allows any.
TEST(IndexLookupTest, GateTestsTheThirdByte) {
  struct Case {
    const char* added;  // a pattern, or a plain name
    const char* name;
    bool may_meet;
  } cases[] = {
      {"QWERT001.ZIP", "QWERT001.ZIP", true}, {"QWERT001.ZIP", "QWXRT001.ZIP", false},
      {"QWERT001.ZIP", "qwERT001.ZIP", false}, {"QW", "QW", true},
      {"QW", "QWE", false},                   {"QWE*.ZIP", "QWE1.ZIP", true},
      {"QWE*.ZIP", "qwe1.zip", true},         {"QWE*.ZIP", "QWA1.ZIP", false},
      {"QWE*.ZIP", "QW.ZIP", true},           {"QWE*.ZIP", "QW*.ZIP", true},
      {"QW?E*.*", "QWXEA.ZIP", true},         {"QW*.*", "QWZZZ", true},
      {"?QW*.*", "ABC", true},                  {"Q*.ZIP", "Q*X.ZIP", true},
      {"Q.*", "Q.ZIP", true},                 {"Q.*", "QX.ZIP", false},
      {"QW\x81?.*", "QW\x81X", true},         {"QW\x81?.*", "QW\x82X", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.added) + " / " + c.name);
    RecordGate gate;
    std::string added = c.added;
    if (is_wildcard_name(added)) {
      Form83 form;
      ASSERT_TRUE(make_form_83(added, form));
      gate.add_pattern(form);
      EXPECT_EQ(gate.may_meet(std::string(c.name).append(kMainNameField, '\0').data()),
                c.may_meet);
      if (c.may_meet) continue;
      EXPECT_FALSE(matches_name(added, c.name));
    } else {
      NameKey key;
      ASSERT_TRUE(text_name_key(added, key));
      gate.add_plain(key);
      EXPECT_EQ(gate.may_meet(std::string(c.name).append(kMainNameField, '\0').data()),
                c.may_meet);
    }
  }
}

// The gate's first four bytes are upper-cased as an 8.3 form is, for every
// byte: a name of four equal bytes meets the pattern written with them,
// in whatever case either is written.
TEST(IndexLookupTest, GateUpperCasesEveryByteAsTheFormDoes) {
  const std::string breaks(std::string("\0.*\\:?", 6));
  for (int byte = 0; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    if (breaks.find(c) != std::string::npos) continue;
    SCOPED_TRACE(byte);
    Form83 pattern_form;
    ASSERT_TRUE(make_form_83(std::string(4, c) + "*", pattern_form));
    RecordGate gate;
    gate.add_pattern(pattern_form);
    std::string field(4, c);
    field.resize(kMainNameField, '\0');
    EXPECT_TRUE(gate.may_meet(field.data()));
  }
}

// Only a "\" or ":" inside a name, before its NUL, marks a record.
TEST(IndexLookupTest, SeparatorMarksOnlyNames) {
  std::string block;
  auto add = [&block](std::string field, std::string rest) {
    field.resize(kMainNameField, '\0');
    rest.resize(kMainRecordSize - kMainNameField, '\0');
    block += field + rest;
  };
  add("A\\B.ZIP", "");
  add("FOO.ZIP", "\\:\\:");
  add(std::string("F\0\\:", 4), "");
  add("X:", "");
  add("ABCDEFGHIJKLMNO\\", "");
  for (int i = 0; i < 70; ++i) add("PLAIN", ":");
  add(":", "");
  SeparatorMarks marks;
  ASSERT_TRUE(marks.reset(block.size() / kMainRecordSize));
  marks.mark(block);
  std::vector<std::size_t> marked;
  for (std::size_t r = 0; r < block.size() / kMainRecordSize; ++r) {
    if (marks.marked(r)) marked.push_back(r);
  }
  EXPECT_EQ(marked, (std::vector<std::size_t>{0, 3, 4, 75}));
  EXPECT_TRUE(marks.any_near(10));
  EXPECT_TRUE(marks.any_near(75));
}

// Patterns by their first character, in request order; "?" ones apart.
TEST(IndexLookupTest, PatternBucketsKeepRequestOrder) {
  PatternBuckets buckets;
  ASSERT_TRUE(buckets.reset(5));
  const char* patterns[] = {"F*", "?.ZIP", "A*", "FOO?", "*"};
  for (uint32_t k = 0; k < 5; ++k) {
    Form83 form;
    ASSERT_TRUE(make_form_83(patterns[k], form));
    buckets.add(form, k);
  }
  buckets.finish();
  auto requests = [](std::span<const PatternEntry> list) {
    std::vector<uint32_t> out;
    for (const PatternEntry& entry : list) out.push_back(entry.request);
    return out;
  };
  EXPECT_EQ(requests(buckets.all()), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(requests(buckets.bucket('F')), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(requests(buckets.bucket('A')), (std::vector<uint32_t>{2}));
  EXPECT_EQ(requests(buckets.bucket('B')), (std::vector<uint32_t>{}));
  EXPECT_EQ(requests(buckets.open()), (std::vector<uint32_t>{1, 4}));
  buckets.clear();
  buckets.finish();
  EXPECT_TRUE(buckets.empty());
  EXPECT_TRUE(buckets.bucket('F').empty());
}

TEST(IndexLookupTest, NameKeysOfRecordFieldsAndTexts) {
  struct Case {
    std::string field;  // 16 bytes
    std::string name;
    bool separator;
  } cases[] = {
      {std::string("FOO.ZIP\0XXXXXXXX", 16), "FOO.ZIP", false},
      {std::string("\0GARBAGE.GARBAGE", 16), "", false},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", false},  // no NUL: the whole field
      {std::string("ABCDEFGH\0:ZZZZZZ", 16), "ABCDEFGH", false},  // ":" after the end
      {std::string("ABCDEFGHI:Z\0\\\\\\\\", 16), "ABCDEFGHI:Z", true},
      {std::string("C\\D\0\0\0\0\0\0\0\0\0\0\0\0", 16), "C\\D", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.field.size(), 16u);
    NameKey key = field_name_key(c.field.data());
    NameKey text;
    ASSERT_TRUE(text_name_key(c.name, text));
    EXPECT_EQ(key, text);
    EXPECT_EQ(key.length, c.name.size());
    EXPECT_EQ(name_key_hash(key), name_key_hash(text));
    EXPECT_EQ(name_key_has_separator(key), c.separator);
  }
  NameKey key;
  EXPECT_FALSE(text_name_key("ABCDEFGHIJKLMNOPQ", key));
  NameKey a, b;
  text_name_key("FOO.ZIP", a);
  text_name_key("FOO.ZI", b);
  EXPECT_NE(a, b);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// A Run with an index set, its areas and the call's files in a scratch
// directory.
class SendIndexedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / "varnek_unit" /
           (std::string(info->test_suite_name()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "OPEN");
    fs::create_directories(dir_ / "TMP");
    text_ = dir_.string() + "/";
    run_.session.responselist = text_ + "resp.lst";
    run_.packet.reply_packet_path = text_ + "reply.pkt";
    run_.settings.hd.path_index = text_ + "hd.pth";
    run_.settings.hd.desc_index = text_ + "hd.dsc";
    run_.settings.cd.path_index = text_ + "cd.pth";
    run_.settings.cd.desc_index = text_ + "cd.dsc";
    run_.call.access_level = 2;
    for (const char* set : {"hd", "cd"}) {
      HostFile paths, descs;
      paths.open(text_ + set + ".pth", OpenMode::kCreate);
      descs.open(text_ + set + ".dsc", OpenMode::kCreate);
      IndexSetWriter writer;
      writer.append_path(paths, {text_ + "OPEN\\", "", 1});
      writer.append_path(paths, {text_ + "OPEN\\", "  GEHEIM ", 1});
      writer.append_path(paths, {text_ + "OPEN\\", "GEHEIM", 3});
      writer.append_desc(descs, {std::string(set) + " text"});
    }
    std::ofstream(dir_ / "OPEN" / "FOO.ZIP", std::ios::binary) << "12345";
    open_log(run_, text_ + "varnek.log");
  }
  void TearDown() override {
    close_log(run_);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string text_;  // the scratch directory as a path text, with "/"
  ::Run run_;
};

TEST_F(SendIndexedFileTest, OutcomesInTheirOrder) {
  struct Case {
    const char* what;
    MainIndexRecord record;
    const char* password;
    RequestOutcome state;
  } cases[] = {
      {"open area takes any password", {"FOO.ZIP", 1, 1, 0}, "EGAL", RequestOutcome::kDone},
      {"trimmed area password", {"FOO.ZIP", 2, 1, 0}, "GEHEIM", RequestOutcome::kDone},
      {"wrong password", {"FOO.ZIP", 2, 1, 0}, "GEHEIMX", RequestOutcome::kPassErr},
      {"no password", {"FOO.ZIP", 2, 1, 0}, "", RequestOutcome::kPassErr},
      {"case counts", {"FOO.ZIP", 2, 1, 0}, "geheim", RequestOutcome::kPassErr},
      // The right password does not help below the area's level.
      {"access before password", {"FOO.ZIP", 3, 1, 0}, "GEHEIM", RequestOutcome::kNoAccess},
      {"access with wrong password", {"NONE.ZIP", 3, 1, 0}, "X", RequestOutcome::kNoAccess},
      {"path record outside", {"FOO.ZIP", 4, 1, 0}, "", RequestOutcome::kNotSend},
      {"path record zero", {"FOO.ZIP", 0, 1, 0}, "", RequestOutcome::kNotSend},
      {"description outside", {"FOO.ZIP", 1, 2, 0}, "", RequestOutcome::kNotSend},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    EXPECT_EQ(send_indexed_file(run_, c.record, c.password), c.state);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nFile     " + c.record.name);
  }
  // Two files were sent, each counted once.
  EXPECT_EQ(run_.counters.plain_bytes_sent, 10);
  EXPECT_EQ(run_.counters.total_bytes_sent, 10);
  EXPECT_EQ(run_.counters.files_sent, 0);  // the request loop counts files
  std::string full = text_ + "OPEN\\FOO.ZIP";
  std::string host = (dir_ / "OPEN" / "FOO.ZIP").string();
  EXPECT_EQ(read_bytes(dir_ / "resp.lst"), host + "\r\n" + host + "\r\n");
  EXPECT_EQ(read_bytes(dir_ / "reply.pkt"),
            "FOO.ZIP              5  hd text\r\nFOO.ZIP              5  hd text\r\n");
  // The log and the pass's path and description index, held for the pass
  // and read through those descriptors; closed with it.
  EXPECT_EQ(open_file_count(), 3);
  close_pass_index_files(run_);
  EXPECT_EQ(open_file_count(), 1);
}

// The pass's path and description index are read through the descriptors
// opened for the pass: a set renamed into place (or removed) under them
// changes nothing until the next pass opens its files.
TEST_F(SendIndexedFileTest, APassReadsTheIndexFilesItOpened) {
  open_pass_index_files(run_);
  fs::create_directories(dir_ / "NEW");
  std::ofstream(dir_ / "NEW" / "FOO.ZIP", std::ios::binary) << "123";
  {
    HostFile paths, descs;
    paths.open(text_ + "new.pth", OpenMode::kCreate);
    descs.open(text_ + "new.dsc", OpenMode::kCreate);
    IndexSetWriter writer;
    writer.append_path(paths, {text_ + "NEW\\", "", 1});
    writer.append_desc(descs, {"new text"});
  }
  fs::rename(dir_ / "new.pth", dir_ / "hd.pth");
  fs::rename(dir_ / "new.dsc", dir_ / "hd.dsc");
  testing::internal::CaptureStdout();
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  // The next pass opens the set that stands under the names now.
  close_pass_index_files(run_);
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  // Removed under a pass, the files are still read through its descriptors.
  fs::remove(dir_ / "hd.pth");
  fs::remove(dir_ / "hd.dsc");
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_bytes(dir_ / "reply.pkt"),
            "FOO.ZIP              5  hd text\r\nFOO.ZIP              3  new text\r\n"
            "FOO.ZIP              3  new text\r\n");
  close_pass_index_files(run_);
}

// The files of an area after its first are opened in its held directory;
// one there only in another case, or missing, is found (or not) as before,
// and a change of area holds the next area's directory.
TEST_F(SendIndexedFileTest, FilesOfAnAreaAreFoundAsWrittenOrInAnotherCase) {
  std::ofstream(dir_ / "OPEN" / "bar.zip", std::ios::binary) << "123";
  testing::internal::CaptureStdout();
  const struct {
    MainIndexRecord record;
    RequestOutcome state;
  } sends[] = {
      {{"FOO.ZIP", 1, 1, 0}, RequestOutcome::kDone},
      {{"BAR.ZIP", 1, 1, 0}, RequestOutcome::kDone},
      {{"GONE.ZIP", 1, 1, 0}, RequestOutcome::kNotSend},
      {{"FOO.ZIP", 1, 1, 0}, RequestOutcome::kDone},
      {{"BAR.ZIP", 2, 1, 0}, RequestOutcome::kDone},
      {{"FOO.ZIP", 2, 1, 0}, RequestOutcome::kDone},
  };
  for (const auto& send : sends) {
    SCOPED_TRACE(send.record.name);
    EXPECT_EQ(send_indexed_file(run_, send.record, "GEHEIM"), send.state);
  }
  testing::internal::GetCapturedStdout();
  const std::string foo = (dir_ / "OPEN" / "FOO.ZIP").string() + "\r\n";
  const std::string bar = (dir_ / "OPEN" / "bar.zip").string() + "\r\n";
  EXPECT_EQ(read_bytes(dir_ / "resp.lst"), foo + bar + foo + bar + foo);
  // Only the log and the pass's two index files are files of the run.
  EXPECT_EQ(open_file_count(), 3);
  close_pass_index_files(run_);
}

TEST_F(SendIndexedFileTest, MissingFileIsReportedAndNothingWritten) {
  run_.counters.last_size = 77;
  testing::internal::CaptureStdout();
  EXPECT_EQ(send_indexed_file(run_, {"GONE.ZIP", 1, 1, 0}, ""), RequestOutcome::kNotSend);
  std::string full = text_ + "OPEN\\GONE.ZIP";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nFile     GONE.ZIP\nErr:     File " + full + " nicht vorhanden !\n");
  EXPECT_EQ(run_.counters.plain_bytes_sent, 0);
  EXPECT_EQ(run_.counters.last_size, 77);
  EXPECT_FALSE(fs::exists(dir_ / "resp.lst"));
  EXPECT_FALSE(fs::exists(dir_ / "reply.pkt"));
  std::string log = read_bytes(dir_ / "varnek.log");
  EXPECT_NE(log.find(" - (Fehlt) " + full + "\r\n"), std::string::npos) << log;
}

TEST_F(SendIndexedFileTest, SizeIsLoggedAndKeptAsTheLastSize) {
  run_.counters = Counters{2, 2, 100, 300, 0};
  testing::internal::CaptureStdout();
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(run_.counters.last_size, 5);
  EXPECT_EQ(run_.counters.plain_bytes_sent, 105);
  EXPECT_EQ(run_.counters.total_bytes_sent, 305);
  std::string log = read_bytes(dir_ / "varnek.log");
  EXPECT_NE(log.find(" - (Sende         5) " + text_ + "OPEN\\FOO.ZIP\r\n"), std::string::npos)
      << log;
}

TEST_F(SendIndexedFileTest, ListAndReportThatCannotBeWritten) {
  // A response list that cannot be opened is logged and the file still
  // counts as sent.
  run_.session.responselist = text_ + "NODIR/resp.lst";
  testing::internal::CaptureStdout();
  EXPECT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  std::string log = read_bytes(dir_ / "varnek.log");
  EXPECT_NE(log.find(" - (Can't open Responselist) " + text_ + "NODIR/resp.lst\r\n"),
            std::string::npos)
      << log;
  // A report that cannot take the file's rows ends the run.
  run_.packet.reply_packet_path = text_ + "NODIR/reply.pkt";
  EXPECT_EXIT(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""),
              testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
}

TEST_F(SendIndexedFileTest, CdFileIsStagedOnlyWithTempdir) {
  run_.pass = IndexSet::kCd;
  std::string host = (dir_ / "OPEN" / "FOO.ZIP").string();
  // The call's own directory below TEMPDIR is named after its process.
  std::string staged = (dir_ / "TMP" / std::to_string(getpid()) / "FOO.ZIP").string();
  struct Case {
    const char* tempdir;
    std::string line;
    bool copied;
  } cases[] = {
      {"", host + "\r\n", false},
      {"TMP", "^" + staged + "\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempdir);
    fs::remove(dir_ / "resp.lst");
    fs::remove(dir_ / "TMP" / "FOO.ZIP");
    run_.settings.tempdir = *c.tempdir ? text_ + c.tempdir : "";
    testing::internal::CaptureStdout();
    ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 1}, ""), RequestOutcome::kDone);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_bytes(dir_ / "resp.lst"), c.line);
    EXPECT_EQ(fs::exists(staged), c.copied);
    if (c.copied) {
      EXPECT_EQ(read_bytes(staged), "12345");
    }
  }
  // The CD pass reads the CD description index.
  EXPECT_EQ(read_bytes(dir_ / "reply.pkt"),
            "FOO.ZIP              5  cd text\r\nFOO.ZIP              5  cd text\r\n");
  // A file of the CD pass without on_cd stays where it is.
  fs::remove(dir_ / "resp.lst");
  testing::internal::CaptureStdout();
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_bytes(dir_ / "resp.lst"), host + "\r\n");
}

}  // namespace
