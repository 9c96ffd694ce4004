// Tests of the shared text helpers.
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstring>

#include <charconv>

#include <limits>
#include <string>
#include <utility>

// Exercises the text helpers by direct calls, with no fixture and no state shared between tests.
// Tables pair inputs with expected results, and SCOPED_TRACE names the row that fails. Some
// helpers return their result, as text_left and read_decimal do; others change or extend the
// string handed to them, as text_upper, text_trim and the aligned appends do, so those tests work
// on a copy. Where printf or std::from_chars defines the right answer, the test computes the
// expected value with it instead of listing it.
TEST(TextTest, UpperMapsAsciiAndUmlautsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"m\x81ller.zip", "M\x9aLLER.ZIP"},  // ü -> Ü
      {"stra\xe1" "e", "STRA\xe1" "E"},       // ß stays
      {"\x84\x94\x81", "\x8e\x99\x9a"},
      {"caf\x82", "CAF\x82"},                // é stays
      {"a-z{}`~", "A-Z{}`~"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    EXPECT_EQ(text_upper(text), c.out);
  }
}

// Texts of any length are formatted whole, on both sides of the size that
// is formatted in one go.
TEST(TextTest, FormatTextOfAnyLength) {
  for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 5000u}) {
    SCOPED_TRACE(length);
    std::string filler(length, 'x');
    // The format adds five characters, so a filler of 254 gives a text of 259. The number behind
    // the filler shows that the end survives and that the second argument is still read correctly.
    EXPECT_EQ(format_text("<%s|%d>", filler.c_str(), 42), "<" + filler + "|42>");
  }
  EXPECT_EQ(format_text("%02d.%02d", 5, 3), "05.03");
}

TEST(TextTest, SubstringsByPositionAndCount) {
  EXPECT_EQ(text_left("ABC", 5), "ABC");
  EXPECT_EQ(text_left("ABC", 0), "");
  EXPECT_EQ(text_left("ABC", -3), "");  // negative count clamps to 0
  EXPECT_EQ(text_right("ABCDE", 2), "DE");
  EXPECT_EQ(text_right("ABCDE", 9), "ABCDE");
  EXPECT_EQ(text_right("ABCDE", -1), "");
  // Positions count from 1, so position 2 with count 3 gives BCD. A count beyond the end takes
  // what is left: position 4 with count 10 gives DE.
  EXPECT_EQ(text_mid("ABCDE", 2, 3), "BCD");
  EXPECT_EQ(text_mid("ABCDE", 4, 10), "DE");
  EXPECT_EQ(text_mid("ABCDE", 6, 1), "");
  EXPECT_EQ(text_mid("ABCDE", 0, 2), "AB");   // position below 1 counts as 1
  // Raising the position to 1 takes nothing off the count, so -5 with count 2 still gives two
  // characters.
  EXPECT_EQ(text_mid("ABCDE", -5, 2), "AB");
  EXPECT_EQ(text_mid("ABCDE", 2, -1), "");
  // In place: the same buffer as source and destination.
  std::string text = "AB CD";
  text = text_mid(text, 3, 1000);
  EXPECT_EQ(text, " CD");
  text = text_left(text, 2);
  EXPECT_EQ(text, " C");
}

TEST(TextTest, Positions) {
  // The result counts from 1 and 0 means not found; the second backslash is the ninth character.
  EXPECT_EQ(text_last_pos("C:\\FILES\\A.ZIP", '\\'), 9);
  EXPECT_EQ(text_last_pos("C:\\FILES\\A.ZIP", '/'), 0);
  // The end of the text counts as a NUL, as it does for strrchr, so the answer is the length plus
  // one.
  EXPECT_EQ(text_last_pos("ABC", '\0'), 4);
  EXPECT_EQ(text_last_pos("", '\0'), 1);
  EXPECT_EQ(text_pos("ADDRESS 1 9:99/99", " "), 8);
  EXPECT_EQ(text_pos("ADDRESS 1 9:99/99", "*"), 0);
  // An empty search text is found at position 1, even in an empty text.
  EXPECT_EQ(text_pos("ADDRESS 1 9:99/99", ""), 1);
  EXPECT_EQ(text_pos("", ""), 1);
  EXPECT_EQ(text_pos("", "A"), 0);
  EXPECT_EQ(text_pos("abc", "B"), 0);  // case counts
}

TEST(TextTest, TrimsKeepTrailingTab) {
  struct Case {
    std::string in, ltrim, rtrim, trim;
  } cases[] = {
      {"\tABC\t", "ABC\t", "\tABC\t", "ABC\t"},
      {"ABC \r\n", "ABC \r\n", "ABC", "ABC"},
      {" \t\r\n", "", " \t", ""},
      {"  A B  ", "A B  ", "  A B", "A B"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Each trim changes its argument in place, so each gets a fresh copy. The left trim removes
    // tabs but the right trim stops at one: " \t\r\n" loses its line end on the right and keeps "
    // \t", while trimming both sides leaves nothing.
    std::string l = c.in, r = c.in, t = c.in;
    text_ltrim(l);
    text_rtrim(r);
    text_trim(t);
    EXPECT_EQ(l, c.ltrim);
    EXPECT_EQ(r, c.rtrim);
    EXPECT_EQ(t, c.trim);
  }
}

TEST(TextTest, AddBackslash) {
  for (auto [in, out] : {std::pair<std::string, std::string>{"C:\\PKT", "C:\\PKT\\"},
                         {"C:\\PKT\\", "C:\\PKT\\"},
                         {"", "\\"}}) {
    std::string text = in;
    add_backslash(text);
    EXPECT_EQ(text, out);
  }
}

TEST(TextTest, ReadDecimalIsLenientAndClamps) {
  struct Case {
    const char* in;
    int32_t value;
  } cases[] = {
      {"abc", 0},      {"3x", 3},          {"  42", 42},      {"-7", -7},
      {"+8", 8},       {"", 0},            {"14400/ARQ", 14400},
      {"01", 1},       {"- 5", 0},         {"99999999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999999", std::numeric_limits<int32_t>::min()},
      {"2147483647", 2147483647},          {"-2147483648", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // no digit. A blank between sign and digits therefore gives 0, and values outside 32 bits
    // become the nearest limit.
    EXPECT_EQ(read_decimal(c.in), c.value);
  }
}

TEST(TextTest, ReadDoubleIgnoresLocaleAndStopsAtJunk) {
  EXPECT_DOUBLE_EQ(read_double("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(read_double(" 2"), 2.0);
  EXPECT_DOUBLE_EQ(read_double("0.3xyz"), 0.3);
  EXPECT_DOUBLE_EQ(read_double("-2.5"), -2.5);
  // std::from_chars rejects a leading plus sign, and a leading blank too, yet read_double accepts
  // both.
  EXPECT_DOUBLE_EQ(read_double("+.5"), 0.5);
  EXPECT_DOUBLE_EQ(read_double("1e2"), 100.0);
  EXPECT_DOUBLE_EQ(read_double("x"), 0.0);
  EXPECT_DOUBLE_EQ(read_double(""), 0.0);
  // Words are nothing readable, whatever from_chars would make of them.
  for (const char* word : {"INF", "inf", "-Inf", "INFINITY", "+infinity", "NAN", "nan",
                           "-NaN", "NAN(1)", " INF2", ".", "-.", ".E5"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(read_double(word), 0.0);
  }
}

// Decimal numbers are read as std::from_chars reads them, bit for bit.
TEST(TextTest, ReadDoubleGivesWhatFromCharsGives) {
  for (const char* text : {"1.5", "0.1", "3.14159265358979323846", "1e-5", "2.5E3", "7.",
                           "00012.50", "123456789012345678901234567890", "0.000001",
                           "1e308", "4.9e-324", "1e-999", "0x10", "0X1p3", "0",
                           "12.5e", "9.99999999999999999999", "1.0000000000000002"}) {
    SCOPED_TRACE(text);
    std::string_view view(text);
    double expected = 0.0;
    std::from_chars(view.data(), view.data() + view.size(), expected,
                    std::chars_format::general);
    double got = read_double(view);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " " << expected;
  }
}

// Digits beyond every double are a number too large, not nothing: the
// infinity of their sign (from_chars would leave them unread).
TEST(TextTest, ReadDoubleBeyondEveryDoubleIsInfinite) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const std::pair<const char*, double> cases[] = {
      {"1e999", kInfinity},    {"1E400", kInfinity}, {"-1E400", -kInfinity},
      {" +2e500x", kInfinity}, {"1e309", kInfinity},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_double(text), value);
  }
  EXPECT_EQ(read_double(std::string(400, '9')), kInfinity);
}

// Every byte below 0x20 but tab becomes a blank; every other byte stays.
TEST(TextTest, BlankControlCharacters) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  std::string text = all;
  blank_control_characters(text);
  ASSERT_EQ(text.size(), all.size());
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    bool blanked = byte < 0x20 && byte != '\t';
    EXPECT_EQ(text[byte], blanked ? ' ' : all[byte]);
  }
}

// Each byte value at each place of a word and of the tail after the
// words: the first one below the blank is found, wherever it stands; bytes
// from the blank up (0x80 and beyond among them) are passed over.
TEST(TextTest, FindControlFindsTheFirstByteBelowTheBlank) {
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t place = 0; place < 19; ++place) {
      SCOPED_TRACE(std::to_string(byte) + " at " + std::to_string(place));
      std::string text(19, '\xFF');
      text[place] = static_cast<char>(byte);
      const std::size_t want = byte < 0x20 ? place : std::string::npos;
      EXPECT_EQ(find_control(text), want);
      EXPECT_EQ(find_control(text, place), want);
      EXPECT_EQ(find_control(text, place + 1), std::string::npos);
    }
  }
  const std::string two = std::string("abcdefgh\x1Fjklmnop\tq", 18);
  EXPECT_EQ(find_control(two), 8u);
  EXPECT_EQ(find_control(two, 9), 16u);
  EXPECT_EQ(find_control(""), std::string::npos);
  EXPECT_EQ(find_control(std::string_view("\0", 1)), 0u);
}

// The aligned appends give what printf's "%-*s" and "%*lld" give, also for
// texts cut by a NUL, texts and numbers wider than their column, and the
// widest numbers.
TEST(TextTest, AlignedAppendsMatchPrintf) {
  // The explicit length keeps the NUL and the CD behind it; without it the string would end at AB.
  const std::string with_nul("AB\0CD", 5);
  for (std::size_t width : {0u, 1u, 9u, 12u}) {
    for (const std::string& text : {std::string(), std::string("FOO.ZIP"),
                                    std::string("LONGNAME1234.ZIP"), with_nul}) {
      SCOPED_TRACE(text + " in " + std::to_string(width));
      // The starting character shows that the helper appends and does not replace what is there.
      std::string out = "<";
      append_left_aligned(out, text, width);
      EXPECT_EQ(out, "<" + format_text("%-*s", static_cast<int>(width), text.c_str()));
    }
    // 123456789 exactly fills a width of 9, and 12345678901 leaves one blank in a width of 12.
    for (int64_t value : {int64_t{0}, int64_t{7}, int64_t{-5}, int64_t{123456789},
                          int64_t{12345678901}, std::numeric_limits<int64_t>::max(),
                          std::numeric_limits<int64_t>::min()}) {
      SCOPED_TRACE(std::to_string(value) + " in " + std::to_string(width));
      std::string out = "<";
      append_right_aligned(out, value, width);
      EXPECT_EQ(out, "<" + format_text("%*lld", static_cast<int>(width),
                                       static_cast<long long>(value)));
    }
  }
}
