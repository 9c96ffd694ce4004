// Tests of the scan's gate: the quick tests on a record's first bytes never rule out a match.
#include "varnek/scan/record_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/index_records.h"
#include "varnek/scan/name_forms.h"
#include "varnek/scan/name_key.h"
#include "varnek/scan/scan_tables.h"

namespace {

// The quick tests of a scan never rule out a match that matches_name
// finds: the first two bytes (RecordGate), the lead of the 8.3 form and
// the name part before a dot or "*".
TEST(RecordGateTest, QuickTestsNeverRuleOutAMatch) {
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
TEST(RecordGateTest, TestsTheThirdByte) {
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
TEST(RecordGateTest, UpperCasesEveryByteAsTheFormDoes) {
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

// The gate's pass over a block with patterns finds the same records as
// testing each record by the gate and its name on its own.
TEST(RecordGateTest, PassFindsMeetingAndSeparatedRecords) {
  std::mt19937 random(7);
  const std::string bytes = std::string("AFBZ.\\:*", 8) + std::string(1, '\0');
  auto pick = [&](const std::string& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  RecordGate gate;
  Form83 form;
  ASSERT_TRUE(make_form_83("F*", form));
  gate.add_pattern(form);
  NameKey key;
  ASSERT_TRUE(text_name_key("AB.ZIP", key));
  gate.add_plain(key);
  // Decided by the first four bytes: ABCD and the pattern's BADC (in any case).
  ASSERT_TRUE(text_name_key("ABCD", key));
  gate.add_plain(key);
  ASSERT_TRUE(make_form_83("badc*.*", form));
  gate.add_pattern(form);
  for (int round = 0; round < 50; ++round) {
    std::size_t records = std::uniform_int_distribution<std::size_t>(0, 40)(random);
    std::string block;
    for (std::size_t r = 0; r < records; ++r) {
      std::string record;
      for (std::size_t i = 0; i < kMainRecordSize; ++i) {
        // Rare separators and NULs; the rest is leftovers and numbers.
        bool rare = std::uniform_int_distribution<int>(0, 9)(random) == 0;
        record += rare ? pick(bytes) : pick("ABCDabcd");
      }
      block += record;
    }
    for (std::size_t from = 0; from <= records; ++from) {
      std::size_t want = from;
      bool want_separated = false;
      for (; want < records; ++want) {
        std::string_view name(block.data() + want * kMainRecordSize, kMainNameField);
        name = name.substr(0, std::min(name.find('\0'), name.size()));
        want_separated = name.find_first_of("\\:") != std::string_view::npos;
        if (gate.may_meet(block.data() + want * kMainRecordSize) || want_separated) break;
      }
      if (want == records) want_separated = false;
      bool separated = true;
      EXPECT_EQ(gate.first_meeting_or_separated(block.data(), from, records, separated), want)
          << round << " " << from;
      EXPECT_EQ(separated, want_separated) << round << " " << from;
      if (want < records) {
        EXPECT_EQ(name_separated(block.data() + want * kMainRecordSize), want_separated);
      }
    }
  }
}

}  // namespace
