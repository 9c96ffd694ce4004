// Unit tests of the console's bytes: code page 437 as it is, or UTF-8 with
// screen control only for a terminal.
#include "common/host/console.h"

#include <gtest/gtest.h>

#include <string>

// Checks how console_text turns code page 437 text into output bytes for the four combinations of
// UTF-8 or not and terminal or not. Without UTF-8 the text passes unchanged; with it, characters
// beyond ASCII are converted, and a pipe also loses the screen control sequences.
TEST(ConsoleTextTest, EachFormWritesItsBytes) {
  const ConsoleForm kAsItIs{false, false};
  const ConsoleForm kAsItIsTerminal{false, true};
  const ConsoleForm kUtf8Pipe{true, false};
  const ConsoleForm kUtf8Terminal{true, true};
  // Literals are split after a hex escape where a hex digit follows: "\x81fe" would be read as one
  // escape. Byte 81 becomes C3 BC, while an unfinished sequence such as "\x1b[1;3" is dropped up
  // to the end.
  struct Case {
    const char* name;
    std::string in;
    ConsoleForm form;
    std::string out;
  } cases[] = {
      {"C locale keeps everything", "\x1b[2J\x1b[44mPr\x81" "fe\x1b[40m\n\xC4", kAsItIs,
       "\x1b[2J\x1b[44mPr\x81" "fe\x1b[40m\n\xC4"},
      {"C locale on a terminal too", "\x1b[2JPr\x81" "fe", kAsItIsTerminal,
       "\x1b[2JPr\x81" "fe"},
      {"UTF-8 terminal keeps screen control", "\x1b[2J\x1b[44mPr\x81" "fe\x1b[40m\n\xC4",
       kUtf8Terminal, "\x1b[2J\x1b[44mPr\xC3\xBC" "fe\x1b[40m\n\xE2\x94\x80"},
      {"UTF-8 pipe drops screen control", "\x1b[2J\x1b[44mPr\x81" "fe\x1b[40m\n\xC4", kUtf8Pipe,
       "Pr\xC3\xBC" "fe\n\xE2\x94\x80"},
      {"parameters and their separators", "a\x1b[1;37;44mb\x1b[Kc", kUtf8Pipe, "abc"},
      {"a sequence the text ends in", "ab\x1b[1;3", kUtf8Pipe, "ab"},
      {"an escape without a bracket stays", "a\x1b" "7b\x1b", kUtf8Pipe, "a\x1b" "7b\x1b"},
      {"control bytes and ASCII stay", "\x07\tA\r\n", kUtf8Pipe, "\x07\tA\r\n"},
      {"bullet and block", "\xFE\xDB", kUtf8Pipe, "\xE2\x96\xA0\xE2\x96\x88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(console_text(c.in, c.form), c.out);
  }
}
