// Tests of text files read as UTF-8 or as code page 437, and of the table between them.
#include "common/host/charset.h"
#include "common/host/text_file.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;  // the reader's block size

struct Read {
  bool utf8 = false;
  std::vector<std::string> pieces;
  std::vector<bool> replaced;  // per piece
};

Read read_all(const ScratchDir& scratch, const std::string& bytes, std::size_t max_chars) {
  scratch.write("in.txt", bytes);
  TextReader reader;
  Read result;
  EXPECT_TRUE(reader.open(scratch.path("in.txt")));
  std::string piece;
  while (reader.read_piece(piece, max_chars)) {
    result.pieces.push_back(piece);
    result.replaced.push_back(reader.piece_replaced());
  }
  result.utf8 = reader.is_utf8();
  return result;
}

TEST(CharsetTest, TableBothWays) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(cp437_byte_of(cp437_code_point(static_cast<unsigned char>(byte))), byte);
  }
  EXPECT_EQ(cp437_byte_of(U'\u00FC'), 0x81);  // ü
  EXPECT_EQ(cp437_byte_of(U'\u00DF'), 0xE1);  // ß
  EXPECT_EQ(cp437_byte_of(U'\u03B2'), 0xE1);  // β, written for ß
  EXPECT_EQ(cp437_byte_of(U'\u20AC'), -1);    // €
  EXPECT_EQ(cp437_byte_of(U'\u263A'), -1);    // no control byte for its glyph
}

// Runs of ASCII are passed many bytes at a time; the first byte beyond
// ASCII is found wherever it stands, also at the edges of those runs.
TEST(CharsetTest, FirstByteBeyondAsciiWhereverItStands) {
  for (std::size_t length : {std::size_t{0}, std::size_t{31}, std::size_t{300}}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(ascii_prefix_length(std::string(length, 'a').data(), length), length);
  }
  for (std::size_t at : {0, 7, 31, 32, 33, 127, 128, 129, 160, 255, 256, 299}) {
    for (char high : {'\x80', '\xFF'}) {
      SCOPED_TRACE(std::to_string(at) + (high == '\x80' ? " 80" : " FF"));
      std::string text(300, 'a');
      text[at] = high;
      if (at < 290) text[299 - at % 7] = '\xC3';  // a later one changes nothing
      EXPECT_EQ(ascii_prefix_length(text.data(), text.size()), at);
    }
  }
}

TEST(CharsetTest, FilesAreReadAsUtf8OnlyWhenAllOfThemIsUtf8) {
  ScratchDir scratch;
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
    std::vector<std::string> pieces;
    std::vector<bool> replaced;
  } cases[] = {
      {"umlauts and the euro sign", "SYSOP J\xC3\xBCrgen Wei\xC3\x9F\r\nPreis 5 \xE2\x82\xAC\r\n",
       true, {"SYSOP J\x81rgen Wei\xE1\n", "Preis 5 ?\n"}, {false, true}},
      {"code page 437", "SYSOP J\x81rgen Wei\xE1\r\n\xC3\xBC\r\n", false,
       {"SYSOP J\x81rgen Wei\xE1\n", "\xC3\xBC\n"}, {false, false}},
      {"ascii", "SYSOP Hans\r\n", false, {"SYSOP Hans\n"}, {false}},
      {"a lead byte at the end", "\xC3\xBC\xC3", false, {"\xC3\xBC\xC3"}, {false}},
      {"overlong form", "\xC3\xBC \xC0\xAF", false, {"\xC3\xBC \xC0\xAF"}, {false}},
      {"surrogate", "\xC3\xBC \xED\xA0\x80", false, {"\xC3\xBC \xED\xA0\x80"}, {false}},
      {"beyond U+10FFFF", "\xC3\xBC \xF4\x90\x80\x80", false,
       {"\xC3\xBC \xF4\x90\x80\x80"}, {false}},
      {"four bytes", "a\xF0\x9F\x98\x80z\n", true, {"a?z\n"}, {true}},
      {"byte order mark", "\xEF\xBB\xBFLOGFILE x\n", true, {"LOGFILE x\n"}, {false}},
      // The text ends at Ctrl-Z; what follows it is not looked at.
      {"bytes after Ctrl-Z", "\xC3\xA4\r\n\x1A\x84\x94", true, {"\x84\n"}, {false}},
      {"box drawing", "\xE2\x94\x80\xE2\x94\x80\n", true, {"\xC4\xC4\n"}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read read = read_all(scratch, c.bytes, 79);
    EXPECT_EQ(read.utf8, c.utf8);
    EXPECT_EQ(read.pieces, c.pieces);
    EXPECT_EQ(read.replaced, c.replaced);
  }
}

// The decision looks at the whole file, and a sequence may straddle two
// blocks; the "?" belongs to the piece that holds it.
TEST(CharsetTest, WholeFileAcrossBlocks) {
  ScratchDir scratch;
  std::string ascii_head(kBlock - 1, 'a');
  Read straddling = read_all(scratch, ascii_head + "\xC3\xBC" + "\xE2\x82\xAC\n", kBlock * 2);
  EXPECT_TRUE(straddling.utf8);
  EXPECT_EQ(straddling.pieces, std::vector<std::string>{ascii_head + "\x81?\n"});
  EXPECT_EQ(straddling.replaced, std::vector<bool>{true});

  // UTF-8 in the first block and one code page 437 byte far behind it.
  std::string late = "\xC3\xBC\n" + std::string(3 * kBlock, 'b') + "\n\x84\n";
  Read mixed = read_all(scratch, late, 4 * kBlock);
  EXPECT_FALSE(mixed.utf8);
  ASSERT_EQ(mixed.pieces.size(), 3u);
  EXPECT_EQ(mixed.pieces[0], "\xC3\xBC\n");
  EXPECT_EQ(mixed.pieces[2], "\x84\n");

  // Blocks of ASCII first: the first other byte decides.
  std::string ascii(2 * kBlock + 5, 'c');
  for (const auto& [tail, utf8, shown] :
       {std::tuple<std::string, bool, std::string>{"\xC3\xBC\n", true, "\x81\n"},
        {"\x81\n", false, "\x81\n"},
        {"\xC3\xBC\x81\n", false, "\xC3\xBC\x81\n"}}) {
    SCOPED_TRACE(tail);
    Read late_decision = read_all(scratch, ascii + tail, 4 * kBlock);
    EXPECT_EQ(late_decision.utf8, utf8);
    EXPECT_EQ(late_decision.pieces, std::vector<std::string>{ascii + shown});
  }
  // A byte order mark before code page 437 stays as it was.
  EXPECT_EQ(read_all(scratch, "\xEF\xBB\xBF\x84\n", 79).pieces,
            std::vector<std::string>{"\xEF\xBB\xBF\x84\n"});

  // Short pieces: each "?" is named with its own piece only.
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += i % 7 == 0 ? "\xE2\x82\xAC\n" : "\xC3\xA4\n";
  Read many = read_all(scratch, lines, 10);
  ASSERT_EQ(many.pieces.size(), 20000u);
  for (std::size_t i = 0; i < many.pieces.size(); ++i) {
    bool euro = i % 7 == 0;
    ASSERT_EQ(many.pieces[i], euro ? "?\n" : "\x84\n") << i;
    ASSERT_EQ(many.replaced[i], euro) << i;
  }
}

// Random UTF-8 over several blocks, read in pieces of random widths, gives
// the same text as converting the whole file at once.
TEST(CharsetTest, BlocksGiveTheSameTextAsTheWholeFile) {
  ScratchDir scratch;
  const char* const parts[] = {"a", "Zeile ", "\r\n", "\n", "\r", "\xC3\xBC", "\xC3\x9F",
                               "\xE2\x82\xAC", "\xE2\x94\x80", "\xF0\x9F\x98\x80"};
  std::mt19937 random(17);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    while (bytes.size() < 3 * kBlock + 1000) bytes += parts[random() % std::size(parts)];
    std::string whole = bytes;
    std::size_t keep_from = 0;
    std::vector<std::size_t> replaced;
    whole.resize(utf8_block_to_cp437(whole.data(), whole.size(), true, keep_from, replaced));
    std::string expected;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (whole[i] == '\r' && i + 1 < whole.size() && whole[i + 1] == '\n') continue;
      expected += whole[i];
    }
    scratch.write("in.txt", bytes);
    TextReader reader;
    ASSERT_TRUE(reader.open(scratch.path("in.txt")));
    std::string read, piece;
    while (reader.read_piece(piece, 1 + random() % 200)) read += piece;
    EXPECT_TRUE(reader.is_utf8());
    EXPECT_EQ(read.size(), expected.size());
    EXPECT_TRUE(read == expected);
  }
}

}  // namespace
