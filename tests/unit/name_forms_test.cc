// Tests of 8.3 forms and of matching request names against record names.
#include "varnek/scan/name_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(NameFormsTest, EightThreeForms) {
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

TEST(NameFormsTest, FillWildcardsCopiesOnlyIntoQuestionMarks) {
  std::string pattern = "FOO?????.Z?P";
  fill_wildcards("FOOBAR  .ZIP", pattern);
  EXPECT_EQ(pattern, "FOOBAR  .ZIP");
  pattern = "??X";
  fill_wildcards("A", pattern);  // stops where the name's form ends
  EXPECT_EQ(pattern, "A?X");
}

TEST(NameFormsTest, MatchingPlainAndWildcardNames) {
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

}  // namespace
