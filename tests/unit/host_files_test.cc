// Tests of raw files, the record of open files, and text-mode reading and writing.
#include "common/host/files.h"
#include "common/host/text_file.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 64 * 1024;  // the reader's block size

class HostFileTest : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return scratch_.path(name); }
  void put(const std::string& name, const std::string& bytes) const {
    scratch_.write(name, bytes);
  }
  std::string get(const std::string& name) const { return scratch_.read(name); }
  // Every piece a reader gives for the bytes, read with max_chars.
  std::vector<std::string> pieces_of(const std::string& bytes, std::size_t max_chars) {
    put("in.txt", bytes);
    TextReader reader;
    EXPECT_TRUE(reader.open(at("in.txt")));
    std::vector<std::string> pieces;
    std::string piece;
    while (reader.read_piece(piece, max_chars)) pieces.push_back(piece);
    return pieces;
  }

  ScratchDir scratch_;
  fs::path root_ = scratch_.dir();
};

TEST_F(HostFileTest, OpenModes) {
  put("old.txt", "previous");
  HostFile file;
  EXPECT_FALSE(file.open(at("old.txt"), OpenMode::kCreateExclusive));
  EXPECT_TRUE(file.open(at("new.txt"), OpenMode::kCreateExclusive));
  EXPECT_TRUE(file.write("first"));
  file.close();
  EXPECT_EQ(get("new.txt"), "first");

  ASSERT_TRUE(file.open(at("old.txt"), OpenMode::kAppend));
  EXPECT_TRUE(file.write("+more"));
  file.close();
  EXPECT_EQ(get("old.txt"), "previous+more");

  ASSERT_TRUE(file.open(at("old.txt"), OpenMode::kCreate));
  EXPECT_TRUE(file.write("x"));
  file.close();
  EXPECT_EQ(get("old.txt"), "x");

  EXPECT_FALSE(file.open(at("missing.txt"), OpenMode::kRead));
  EXPECT_FALSE(file.open(root_.string(), OpenMode::kRead));
  EXPECT_FALSE(can_open_for_reading(root_.string()));
  EXPECT_TRUE(can_open_for_reading(at("OLD.TXT")));
}

// Only regular files are read: a FIFO that nobody writes, a device that
// never ends and a directory each fail at once, as a file that cannot be
// opened, and the record of open files holds none of them. A regular file
// read afterwards blocks on nothing (its descriptor is back to blocking).
TEST_F(HostFileTest, ReadsRegularFilesOnly) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directory(root_ / "dir");
  put("plain.txt", "Zeile\n");
  struct Case {
    std::string path;
    bool opens;
  };
  const Case cases[] = {
      {at("fifo"), false},
      {"/dev/zero", false},
      {"/dev/null", false},
      {at("dir"), false},
      {at("plain.txt"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TextReader reader;
    EXPECT_EQ(reader.open(c.path), c.opens);
    EXPECT_EQ(open_file_count(), c.opens ? 1 : 0);
    EXPECT_EQ(can_open_for_reading(c.path), c.opens);
    if (c.opens) {
      std::string piece;
      EXPECT_TRUE(reader.read_piece(piece, 100));
      EXPECT_EQ(piece, "Zeile\n");
      EXPECT_FALSE(reader.read_piece(piece, 100));
    }
  }
  // Writing a device is not refused.
  HostFile sink;
  EXPECT_TRUE(sink.open("/dev/null", OpenMode::kAppend));
}

// An output that must be a file is not opened on anything else: a FIFO
// without a reader or with one, a device and a directory each fail at
// once, and say why. A regular file opened so waits on its writes (no
// O_NONBLOCK).
TEST_F(HostFileTest, RegularOutputsOnly) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(at("read").c_str(), 0600), 0);
  int reader = ::open(at("read").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fs::create_directory(root_ / "dir");
  fs::create_symlink("/dev/null", root_ / "null");
  struct Case {
    std::string path;
    bool opens;
  };
  const Case cases[] = {
      {at("fifo"), false}, {at("read"), false}, {"/dev/null", false},
      {at("null"), false}, {at("dir"), false},  {at("plain.txt"), true},
  };
  for (OpenMode mode : {OpenMode::kAppend, OpenMode::kCreate}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + (mode == OpenMode::kAppend ? " append" : " create"));
      HostFile file;
      EXPECT_EQ(file.open_regular(c.path, mode), c.opens);
      EXPECT_EQ(file.refused_not_regular(), !c.opens);
      EXPECT_EQ(open_file_count(), c.opens ? 1 : 0);
      if (c.opens) {
        EXPECT_TRUE(file.write("x"));
      }
    }
  }
  ::close(reader);
  HostFile plain;
  ASSERT_TRUE(plain.open_regular(at("plain.txt"), OpenMode::kAppend));
  int flags = -1;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == fs::path(at("plain.txt"))) {
      flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFL);
    }
  }
  ASSERT_GE(flags, 0);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_NE(flags & O_APPEND, 0);
  HostFile missing;
  EXPECT_FALSE(missing.open_regular(at("no/such/dir.txt"), OpenMode::kAppend));
  EXPECT_FALSE(missing.refused_not_regular());
}

// Every mode opens (or creates) the entry that host_path names, whether the
// name is there as written, only in another case, or only as a link.
TEST_F(HostFileTest, OpensTheEntryHostPathNames) {
  auto reset = [this] {
    fs::remove_all(root_ / "d");
    fs::create_directories(root_ / "d" / "Sub");
    put("d/Sub/Mixed.TXT", "mixed");
    put("d/Sub/both.txt", "lower");
    put("d/Sub/BOTH.TXT", "upper");
    put("d/Sub/link.txt", "real");
    fs::create_symlink(root_ / "d" / "Sub" / "target.txt", root_ / "d" / "Sub" / "LINK.TXT");
  };
  struct Case {
    const char* text;  // below d/, as the system writes it
    OpenMode mode;
    bool opens;
    const char* file;  // below d/Sub/, the entry it wrote or read
    const char* content;
  } cases[] = {
      {"SUB\\MIXED.TXT", OpenMode::kRead, true, "Mixed.TXT", "mixed"},
      {"SUB\\MIXED.TXT", OpenMode::kAppend, true, "Mixed.TXT", "mixed+"},
      {"SUB\\MIXED.TXT", OpenMode::kCreate, true, "Mixed.TXT", "+"},
      {"SUB\\MIXED.TXT", OpenMode::kCreateExclusive, false, "Mixed.TXT", "mixed"},
      {"sub\\BOTH.TXT", OpenMode::kAppend, true, "BOTH.TXT", "upper+"},
      {"sub\\Both.txt", OpenMode::kRead, true, "BOTH.TXT", "upper"},
      {"SUB\\NEW.TXT", OpenMode::kAppend, true, "NEW.TXT", "+"},
      // A link whose file is missing is the entry: not read, written through.
      {"SUB\\LINK.TXT", OpenMode::kRead, false, "link.txt", "real"},
      {"SUB\\LINK.TXT", OpenMode::kAppend, true, "target.txt", "+"},
      {"SUB", OpenMode::kRead, false, "Mixed.TXT", "mixed"},
      {"SUB", OpenMode::kAppend, false, "Mixed.TXT", "mixed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    reset();
    HostFile file;
    std::string text = at("d") + "\\" + c.text;
    ASSERT_EQ(file.open(text, c.mode), c.opens);
    if (c.opens && c.mode == OpenMode::kRead) {
      char buffer[16];
      long got = file.read(buffer, sizeof buffer);
      EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), c.content);
    } else if (c.opens) {
      EXPECT_TRUE(file.write("+"));
    }
    file.close();
    EXPECT_EQ(get(std::string("d/Sub/") + c.file), c.content);
    EXPECT_FALSE(fs::exists(root_ / "d" / "SUB"));
    if (std::string(c.file) != "NEW.TXT") {
      EXPECT_FALSE(fs::exists(root_ / "d" / "Sub" / "NEW.TXT"));
    }
  }
}

// A held directory opens its entries by name as open_host opens the joined
// path: regular files only, no name that reaches past it, and it is no file
// of the run.
TEST_F(HostFileTest, HeldDirectoryOpensItsEntriesByName) {
  fs::create_directories(root_ / "area" / "sub");
  put("area/FOO.ZIP", "foo");
  put("secret.txt", "outside");
  ASSERT_EQ(::mkfifo(at("area/pipe").c_str(), 0600), 0);
  HostDirectory area;
  EXPECT_FALSE(area.open_host(at("area/FOO.ZIP")));
  EXPECT_FALSE(area.open_host(at("missing")));
  ASSERT_TRUE(area.open_host(at("area")));
  EXPECT_EQ(open_file_count(), 0);
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {
      {"FOO.ZIP", true}, {"foo.zip", false}, {"GONE.ZIP", false}, {"sub", false},
      {"pipe", false},   {"..", false},      {"../secret.txt", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFile file;
    EXPECT_EQ(file.open_in(area, c.name, OpenMode::kRead), c.opens);
    EXPECT_EQ(open_file_count(), c.opens ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(file.size(), 3);
      char buffer[8];
      EXPECT_EQ(file.read(buffer, sizeof buffer), 3);
    }
  }
  area.close();
  HostFile file;
  EXPECT_FALSE(file.open_in(area, "FOO.ZIP", OpenMode::kRead));
}

TEST_F(HostFileTest, ReadsAtOffsetsAndReportsSize) {
  put("data.bin", std::string("0123456789"));
  HostFile file;
  ASSERT_TRUE(file.open(at("data.bin"), OpenMode::kRead));
  EXPECT_EQ(file.size(), 10);
  char buffer[4];
  EXPECT_EQ(file.read_at(6, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.read_at(8, buffer, sizeof buffer), 2);
  EXPECT_EQ(file.read(buffer, 3), 3);  // read_at left the position alone
  EXPECT_EQ(std::string(buffer, 3), "012");
}

TEST_F(HostFileTest, WriteToAFullDeviceFails) {
  HostFile file;
  ASSERT_TRUE(file.open_host("/dev/full", OpenMode::kAppend));
  EXPECT_FALSE(file.write("no room"));
}

TEST_F(HostFileTest, HeldWritesGoOutInBlocks) {
  HostFile file;
  ASSERT_TRUE(file.open(at("held.txt"), OpenMode::kCreate));
  ASSERT_TRUE(file.write("before "));
  ASSERT_TRUE(file.hold_writes(10));
  ASSERT_TRUE(file.write("abcd"));
  EXPECT_EQ(get("held.txt"), "before ");
  // The write that fills the block takes it to the file.
  ASSERT_TRUE(file.write("efghij"));
  EXPECT_EQ(get("held.txt"), "before abcdefghij");
  ASSERT_TRUE(file.write("k"));
  // A moved file keeps what it holds; the fatal exit's closing writes it.
  HostFile moved(std::move(file));
  ASSERT_TRUE(moved.write("l"));
  EXPECT_EQ(get("held.txt"), "before abcdefghij");
  close_all_files();
  EXPECT_EQ(get("held.txt"), "before abcdefghijkl");

  // Let go, the writes go out one each again, after what was held.
  ASSERT_TRUE(file.open(at("held.txt"), OpenMode::kAppend));
  ASSERT_TRUE(file.hold_writes(100));
  ASSERT_TRUE(file.write("m"));
  ASSERT_TRUE(file.hold_writes(0));
  ASSERT_TRUE(file.write("n"));
  EXPECT_EQ(get("held.txt"), "before abcdefghijklmn");

  // A file that does not take the held bytes says so when they go out.
  HostFile full;
  ASSERT_TRUE(full.open_host("/dev/full", OpenMode::kAppend));
  ASSERT_TRUE(full.hold_writes(100));
  EXPECT_TRUE(full.write("no room"));
  EXPECT_FALSE(full.flush_held());
  EXPECT_TRUE(full.flush_held());  // nothing is left to write
  EXPECT_TRUE(full.write("no room"));
  EXPECT_FALSE(full.hold_writes(0));
}

TEST_F(HostFileTest, CloseAllFilesClosesAndCounts) {
  put("a.txt", "a\n");
  const int before = open_file_count();
  HostFile first;
  HostFile second;
  TextReader reader;
  ASSERT_TRUE(first.open(at("a.txt"), OpenMode::kRead));
  ASSERT_TRUE(second.open(at("b.txt"), OpenMode::kCreate));
  ASSERT_TRUE(reader.open(at("a.txt")));
  HostFile moved(std::move(second));
  HostFile closed_early;
  ASSERT_TRUE(closed_early.open(at("a.txt"), OpenMode::kRead));
  closed_early.close();
  EXPECT_EQ(open_file_count(), before + 3);

  EXPECT_EQ(close_all_files(), before + 3);
  EXPECT_EQ(open_file_count(), 0);
  EXPECT_FALSE(first.is_open());
  EXPECT_FALSE(moved.is_open());
  EXPECT_FALSE(reader.is_open());
  // The owners' own closing later must not touch the record again.
  first.close();
  EXPECT_EQ(open_file_count(), 0);
}

TEST_F(HostFileTest, HeldFilesAreCountedOnlyWhileInACountedScope) {
  const int before = open_file_count();
  HostFile plain, held;
  ASSERT_TRUE(plain.open(at("p.txt"), OpenMode::kCreate));
  ASSERT_TRUE(held.open(at("h.txt"), OpenMode::kCreate));
  held.set_counted(false);
  {
    CountedScope writing(held);
    EXPECT_TRUE(held.counted());
    // A moved file keeps what was set for it.
    HostFile moved(std::move(held));
    EXPECT_TRUE(moved.counted());
    held = std::move(moved);
  }
  EXPECT_FALSE(held.counted());
  EXPECT_EQ(open_file_count(), before + 2);
  EXPECT_EQ(close_all_files(), before + 1);
  EXPECT_FALSE(held.is_open());

  ASSERT_TRUE(held.open(at("h.txt"), OpenMode::kAppend));
  held.set_counted(false);
  CountedScope writing(held);
  EXPECT_EQ(close_all_files(), 1);
}

TEST_F(HostFileTest, ReaderTranslatesTextMode) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t max_chars;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd\r\n", 79, {"ab\n", "cd\n"}},
      {"lone CR", "a\rb\r\r\n", 79, {"a\rb\r\n"}},
      {"CR at end", "a\r", 79, {"a\r"}},
      {"Ctrl-Z", "ab\ncd\x1A" "ef\n", 79, {"ab\n", "cd"}},
      {"Ctrl-Z first", "\x1A" "ab\n", 79, {}},
      {"no last LF", "ab\ncd", 79, {"ab\n", "cd"}},
      {"empty", "", 79, {}},
      {"longer than limit", "abcdefg\n", 3, {"abc", "def", "g\n"}},
      {"limit then LF", "abc\ndef", 3, {"abc", "\n", "def"}},
      {"CR LF is one char", "ab\r\ncd", 3, {"ab\n", "cd"}},
      {"CR LF past limit", "abc\r\n", 3, {"abc", "\n"}},
      {"NUL cut", std::string("a\0b\nc\n", 6), 79, {"a", "c\n"}},
      {"NUL first", std::string("\0x\ny", 4), 79, {"", "y"}},
      {"zero limit", "ab\n", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pieces_of(c.bytes, c.max_chars), c.pieces);
  }
}

TEST_F(HostFileTest, ReaderLooksAcrossBlockEnds) {
  const std::string run(kBlock - 1, 'x');  // leaves one byte of the block
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"CR LF split", run + "\r\ny", {run + "\n", "y"}},
      {"lone CR at end of block", run + "\rz\n", {run + "\rz\n"}},
      {"CR ends block and file", run + "\r", {run + "\r"}},
      {"Ctrl-Z opens block", run + "a\x1A" "b\n", {run + "a"}},
      {"line over two blocks", run + "ab\n", {run + "ab\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pieces_of(c.bytes, 3 * kBlock), c.pieces);
  }
  // Pieces of a fixed width keep counting across the block end.
  std::vector<std::string> narrow = pieces_of(run + "\r\n", kBlock - 2);
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_EQ(narrow[1], "x\n");
}

// What fgets gives, piece by piece, on the text-mode stream of the bytes:
// the text up to a Ctrl-Z with each CR LF read as LF, each piece cut at its
// first NUL.
std::vector<std::string> fgets_pieces(const std::string& bytes, std::size_t max_chars) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    text.push_back(crlf ? '\n' : bytes[i]);
    if (crlf) ++i;
  }
  std::vector<std::string> pieces;
  for (std::size_t at = 0; max_chars > 0 && at < text.size();) {
    std::size_t end = std::min(text.size(), at + max_chars);
    std::size_t lf = text.find('\n', at);
    if (lf != std::string::npos && lf < end) end = lf + 1;
    std::string piece = text.substr(at, end - at);
    pieces.push_back(piece.substr(0, piece.find('\0')));
    at = end;
  }
  return pieces;
}

TEST_F(HostFileTest, ReaderGivesWhatFgetsGivesOnTheTextStream) {
  // Files over several blocks, of the bytes text mode treats apart, with
  // line ends now dense and now far apart, so that lines and pieces of every
  // width meet the block ends. A lone high byte keeps them code page 437.
  std::mt19937 random(1804);
  const std::string alphabet = std::string("ab\r\n\0\xB0", 6);
  for (int round = 0; round < 24; ++round) {
    std::size_t size = kBlock / 2 + random() % (3 * kBlock);
    unsigned line_end = 1 + random() % (round % 3 == 0 ? 4000 : 60);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
      unsigned roll = random() % line_end;
      bytes.push_back(roll == 0 ? '\n' : alphabet[random() % alphabet.size()]);
    }
    if (round % 4 == 1) bytes[random() % size] = '\x1A';
    for (std::size_t max_chars : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1023}}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << max_chars << " chars");
      EXPECT_EQ(pieces_of(bytes, max_chars), fgets_pieces(bytes, max_chars));
    }
  }
}

// What a reader that skips the rest of each line gives: of every line of
// the text-mode stream, its first max_chars characters (line end included
// when it is among them), cut at its first NUL.
std::vector<std::string> line_heads(const std::string& bytes, std::size_t max_chars) {
  std::vector<std::string> heads;
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    text.push_back(crlf ? '\n' : bytes[i]);
    if (crlf) ++i;
  }
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lf = text.find('\n', at);
    std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    std::string head = text.substr(at, std::min(end - at, max_chars));
    heads.push_back(head.substr(0, head.find('\0')));
    at = end;
  }
  return heads;
}

// The rest of a line beyond a piece is passed over whole: never read as a
// line, whether it crosses a block end, holds a NUL before the cut or
// ends in a CR LF split by it.
TEST_F(HostFileTest, ReaderSkipsTheRestOfALine) {
  auto lines_of = [this](const std::string& bytes, std::size_t max_chars) {
    put("in.txt", bytes);
    TextReader reader;
    EXPECT_TRUE(reader.open(at("in.txt")));
    std::vector<std::string> lines;
    std::string_view piece;
    while (reader.read_piece_view(piece, max_chars)) {
      lines.emplace_back(piece);
      reader.skip_rest_of_line();
    }
    return lines;
  };
  const std::string run(kBlock - 1, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t max_chars;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"short lines", "ab\ncd\n", 5, {"ab\n", "cd\n"}},
      {"line of exactly the width", "abc\nd\n", 3, {"abc", "d\n"}},
      {"CR LF right after the width", "abc\r\nd\n", 3, {"abc", "d\n"}},
      {"rest beyond the width", "abcdef\\etc\\passwd x\nnext\n", 5, {"abcde", "next\n"}},
      {"NUL before the cut", std::string("a\0bcdefgh\nnext\n", 15), 5, {"a", "next\n"}},
      {"rest across a block end", run + "yyyy\nnext\n", 10, {"xxxxxxxxxx", "next\n"}},
      {"last line without a line end", "abcdef", 3, {"abc"}},
      {"Ctrl-Z in the rest", "abcdef\x1Anext\n", 3, {"abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines_of(c.bytes, c.max_chars), c.lines);
    EXPECT_EQ(line_heads(c.bytes, c.max_chars), c.lines);
  }
  std::mt19937 random(2306);
  const std::string alphabet = std::string("ab\r\n\0\xB0", 6);
  for (int round = 0; round < 12; ++round) {
    std::size_t size = kBlock / 2 + random() % (2 * kBlock);
    unsigned line_end = 1 + random() % (round % 2 == 0 ? 3000 : 40);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
      bytes.push_back(random() % line_end == 0 ? '\n' : alphabet[random() % alphabet.size()]);
    }
    for (std::size_t max_chars : {std::size_t{1}, std::size_t{7}, std::size_t{1023}}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << max_chars << " chars");
      EXPECT_EQ(lines_of(bytes, max_chars), line_heads(bytes, max_chars));
    }
  }
}

TEST_F(HostFileTest, WriterStoresLineEndsAsCrLf) {
  EXPECT_EQ(to_text_mode("a\nb\r\n\rc\n\n"), "a\r\nb\r\r\n\rc\r\n\r\n");
  EXPECT_EQ(to_text_mode(""), "");

  TextWriter writer;
  ASSERT_TRUE(writer.open(at("out.txt"), OpenMode::kCreate));
  EXPECT_TRUE(writer.write("one\ntwo"));
  EXPECT_TRUE(writer.write_raw("\n"));
  writer.close();
  ASSERT_TRUE(writer.open(at("OUT.TXT"), OpenMode::kAppend));
  EXPECT_TRUE(writer.write("\x1A\n"));
  writer.close();
  EXPECT_EQ(get("out.txt"), "one\r\ntwo\n\x1A\r\n");
}

TEST_F(HostFileTest, ReadWholeFileKeepsRawBytes) {
  const std::string bytes = std::string("a\r\n\x1A\0b", 6) + std::string(kBlock, 'z');
  put("raw.bin", bytes);
  std::string got = "stale";
  EXPECT_TRUE(read_whole_file(at("raw.bin"), got));
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(read_whole_file(at("none.bin"), got));
}

}  // namespace
