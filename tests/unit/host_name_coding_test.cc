// Tests of names compared by their characters in code page 437 and UTF-8.
#include "common/host/name_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "common/host/charset.h"
#include "common/text.h"

namespace {

// A text name and a name on disk, and whether the first names the second.
struct Pair {
  const char* what;
  std::string text;
  std::string disk;
  bool same;
};

TEST(NameCodingTest, ComponentsCompareByTheirCharacters) {
  const Pair pairs[] = {
      {"ascii, other case", "README.TXT", "readme.txt", true},
      {"ascii, other name", "README.TXT", "readme.doc", false},
      {"cp437 text, utf-8 disk", "B\x81" "cher", "B\xC3\xBC" "cher", true},
      {"upper cp437 umlaut, lower utf-8", "B\x9A" "CHER", "B\xC3\xBC" "cher", true},
      {"lower cp437 umlaut, upper utf-8", "\x84rger", "\xC3\x84rger", true},
      {"cp437 on both sides", "\x99L", "\x94l", true},
      {"utf-8 text, cp437 disk", "K\xC3\xA4se", "K\x84se", true},
      {"utf-8 on both sides", "\xC3\x9C" "bersicht", "\xC3\xBC" "bersicht", true},
      {"sharp s and the beta written for it", "Stra\xE1" "e", "Stra\xCE\xB2" "e", true},
      {"case of other letters stays", "CAF\x90", "Caf\xC3\xA9", false},
      {"other letter", "B\x81" "cher", "B\xC3\xB6" "cher", false},
      {"character without a cp437 form", "?uro", "\xE2\x82\xAC" "uro", false},
      {"two bytes are no one character", "B\x81\x81" "cher", "B\xC3\xBC" "cher", false},
      // Bytes that read as UTF-8 find both of their readings.
      {"utf-8 reading", "\xC3\xBC", "\x81", true},
      {"cp437 reading", "\xC3\xBC", "\xE2\x94\x9C\xE2\x95\x9D", true},
      {"ascii text, utf-8 disk", "Ubersicht", "\xC3\x9C" "bersicht", false},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
    EXPECT_EQ(same_component(pair.text, pair.disk), pair.same);
  }
}

// Every code page 437 character meets its UTF-8 form, and two characters
// are the same ignoring case exactly when the system's upper case makes
// them one.
TEST(NameCodingTest, CaseAsTheSystemUpperCasesEveryByte) {
  const unsigned char* upper = text_upper_table();
  for (int a = 1; a < 256; ++a) {
    const std::string text(1, static_cast<char>(a));
    std::string utf8;
    const char32_t code = cp437_code_point(static_cast<unsigned char>(a));
    if (code < 0x80) {
      utf8 = text;
    } else if (code < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (code >> 12)),
              static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
              static_cast<char>(0x80 | (code & 0x3F))};
    }
    SCOPED_TRACE(a);
    EXPECT_TRUE(same_component(text, utf8));
    EXPECT_TRUE(same_component(utf8, text));
    EXPECT_EQ(name_in_text_coding(utf8), text);
    for (int b = 1; b < 256; ++b) {
      const std::string other(1, static_cast<char>(b));
      if (same_component(text, other) != (upper[a] == upper[b])) {
        ADD_FAILURE() << a << " and " << b;
      }
    }
  }
}

TEST(NameCodingTest, NamesOnDiskInTheCodingOfTexts) {
  struct Name {
    const char* what;
    std::string disk;
    std::string text;
  };
  const Name names[] = {
      {"ascii", "readme.txt", "readme.txt"},
      {"utf-8", "\xC3\x9C" "bersicht f\xC3\xBCr alle.txt", "\x9A" "bersicht f\x81r alle.txt"},
      {"without a cp437 form", "\xE2\x82\xAC" "uro.txt", "?uro.txt"},
      {"cp437 already", "B\x81" "cher", "B\x81" "cher"},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.what);
    EXPECT_EQ(name_in_text_coding(name.disk), name.text);
  }
}

// The listing keeps ASCII names under their lower-cased bytes, and no name
// beyond ASCII under an ASCII key.
TEST(NameCodingTest, ListingKeys) {
  EXPECT_EQ(listing_key("ReadMe.TXT"), "readme.txt");
  EXPECT_EQ(lookup_keys("ReadMe.TXT").first, "readme.txt");
  EXPECT_EQ(lookup_keys("ReadMe.TXT").second, "");
  for (const char* name : {"\x81", "\xC3\xBC", "\xFF", "\xE2\x82\xAC"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_ascii_name(listing_key(name)));
    EXPECT_FALSE(is_ascii_name(lookup_keys(name).first));
  }
}

}  // namespace
