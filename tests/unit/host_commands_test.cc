// Tests of program starts, binary copies and the console's code page translation.
#include "common/host/commands.h"
#include "common/host/console.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class HostCommandsTest : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return scratch_.path(name); }
  void put(const std::string& name, const std::string& bytes) const {
    scratch_.write(name, bytes);
  }
  std::string get(const std::string& name) const { return scratch_.read(name); }
  // A shell script file (run directly, not through a shell command line).
  void put_script(const std::string& name, const std::string& body) const {
    put(name, "#!/bin/sh\n" + body);
    // The owner needs the right to execute, as the script is started directly by its path.
    fs::permissions(root_ / name, fs::perms::owner_all);
  }

  // Must stay declared before root_, whose initializer calls scratch_.dir(); members are
  // initialized in the order of declaration.
  ScratchDir scratch_;
  fs::path root_ = scratch_.dir();
};

TEST_F(HostCommandsTest, PassesArgumentsUnchanged) {
  // Writes each argument in brackets, then where standard input comes from.
  put_script("args.sh",
             "out=\"$1\"; shift\n"
             "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n"
             "readlink /proc/$$/fd/0 >> \"$out\"\n"
             "exit 7\n");
  // The program is named ARGS.SH though the file is args.sh, so the start must find it whatever
  // the case. The script takes out.txt off as its first argument; the rest would be split,
  // expanded or run if a shell saw them, and the empty one would vanish.
  const std::vector<std::string> argv = {
      root_.string() + "/ARGS.SH", at("out.txt"), "2:240/1", "; rm -rf / #",
      "$(echo hi) `id` *", "a b", "", "'\"\\"};
  EXPECT_EQ(run_program(argv), 7);
  EXPECT_EQ(get("out.txt"),
            "[2:240/1]\n[; rm -rf / #]\n[$(echo hi) `id` *]\n[a b]\n[]\n['\"\\]\n"
            "/dev/null\n");
}

TEST_F(HostCommandsTest, ReturnsTheStatus) {
  struct Case {
    const char* body;
    int expected;
  };
  // A program ended by a signal gives 128 plus the signal number, so KILL (9) gives 137.
  const Case cases[] = {{"exit 0\n", 0}, {"exit 3\n", 3}, {"kill -KILL $$\n", 128 + 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    put_script("status.sh", c.body);
    EXPECT_EQ(run_program({at("status.sh")}), c.expected);
  }
  // A program that cannot be started gives -1, which no exit status can be; an empty argument list
  // is answered the same way.
  EXPECT_EQ(run_program({at("missing.sh")}), -1);
  EXPECT_EQ(run_program({}), -1);
}

TEST_F(HostCommandsTest, CopiesBytesIntoANewFileOnly) {
  // The length 6 is needed because the literal holds a zero byte, where the string would otherwise
  // end after four. The line end, \x1A and zero would show any handling as text.
  const std::string bytes = std::string("a\r\n\x1A\0\xFF", 6) + std::string(70000, 'q');
  put("src.bin", bytes);
  fs::create_directory(root_ / "out");
  EXPECT_TRUE(copy_file_exclusive(at("SRC.BIN"), (root_ / "out" / "copy.bin").string()));
  EXPECT_EQ(get("out/copy.bin"), bytes);

  // A taken name is never written, not even by a copy of the same file.
  put("out/taken.bin", "old");
  EXPECT_FALSE(copy_file_exclusive(at("src.bin"), (root_ / "out" / "taken.bin").string()));
  EXPECT_EQ(get("out/taken.bin"), "old");
  // Opening the source itself for writing would empty it before it was read.
  EXPECT_FALSE(copy_file_exclusive(at("src.bin"), (root_ / "src.bin").string()));
  EXPECT_EQ(get("src.bin"), bytes);
  EXPECT_FALSE(copy_file_exclusive(at("none.bin"), (root_ / "new.bin").string()));
  // A missing source must not leave an empty target behind, since that would block the name for a
  // later copy.
  EXPECT_FALSE(fs::exists(root_ / "new.bin"));
}

TEST(HostConsole, TranslatesCodePage437) {
  struct Case {
    const char* cp437;
    const char* utf8;
  };
  // Escape sequences and the bell pass unchanged, although code page 437 has glyphs for control
  // bytes; otherwise colours and screen clearing would be lost. Bytes from \x80 up become two or
  // three bytes, such as \xFF to C2 A0 and \xC4 to E2 94 80.
  const Case cases[] = {
      {"Plain ASCII\n", "Plain ASCII\n"},
      {"\x1B[44m\x1B[2J\a", "\x1B[44m\x1B[2J\a"},
      {"\x84\x94\x81\xE1", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},  // ae oe ue sz
      {"\x80\x9E\x9F", "\xC3\x87\xE2\x82\xA7\xC6\x92"},
      {"\xC4\xFE", "\xE2\x94\x80\xE2\x96\xA0"},  // rule and bullet
      {"\xB0\xDB\xFF", "\xE2\x96\x91\xE2\x96\x88\xC2\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp437);
    EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8);
  }
}

}  // namespace
