// Tests of the magic folder's files, MAGIC entries' targets and the coding check of texts.
#include "varnek/config/magic_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "varnek/config/config_entries.h"
#include "varnek/config/text_coding.h"

namespace fs = std::filesystem;

// Checks three readers of configuration text against literal input: the scan that tells UTF-8 from
// code page 437, the split of MAGIC entries, and the magic folder. The first two are table tests
// on strings alone; the folder tests build a scratch directory, list it and then read its files by
// name. Result objects are reused between some reads on purpose, so a value left over from an
// earlier read makes a later check fail.
TEST(TextCodingTest, UtfEightAndCodePageBytesAreToldApart) {
  struct Case {
    const char* what;
    std::string text;
    int utf8;   // first line seen as UTF-8 (the text stands in line 3)
    int cp437;  // first line seen as code page 437
  } cases[] = {
      {"ASCII", "Hallo", 0, 0},
      {"code page 437 umlauts", "Gr\x81\xE1" "e, J\x81rgen \x84\x94", 0, 3},
      // Box lines hold pairs that are UTF-8 in form (CD BB is U+037B):
      // characters no one types, so they stay code page 437.
      {"code page 437 box", "\xC9\xCD\xCD\xBB \xC4\xBF \xC8\xCD\xBC", 0, 3},
      {"UTF-8 umlaut", "J\xC3\xBCrgen", 3, 0},
      {"UTF-8 euro and check mark", "5 \xE2\x82\xAC \xE2\x9C\x93", 3, 0},
      {"UTF-8 of four bytes", "\xF0\x9F\x98\x80", 3, 0},
      {"both in one line", "J\xC3\xBCrgen und J\x81rgen", 3, 3},
      {"overlong forms and surrogates", "\xC0\x80 \xE0\x80\x80 \xED\xA0\x80", 0, 3},
      {"sequence cut short", "J\xC3", 0, 3},
      {"lead byte before ASCII", "\xC3" "A", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, because scan_coding does not overwrite a line it has already
    // noted; a shared one would carry a 3 into the next case.
    CodingLines lines;
    scan_coding(c.text, 3, lines);
    EXPECT_EQ(lines.utf8, c.utf8);
    EXPECT_EQ(lines.cp437, c.cp437);
    // A text counts as mixed only when both codings were seen. In "both in one line", C3 BC is a
    // valid UTF-8 pair and the lone 81 is not, so both fields become 3.
    EXPECT_EQ(lines.mixed(), c.utf8 != 0 && c.cp437 != 0);
  }
  // Each coding keeps the first line it showed in.
  CodingLines lines;
  for (int line = 1; line <= 4; ++line) {
    scan_coding(line % 2 == 0 ? "\xC3\xBC" : "\x81", line, lines);
  }
  EXPECT_EQ(lines.utf8, 2);
  EXPECT_EQ(lines.cp437, 1);
}

TEST(MagicTargetTest, EntriesSplitAsACallReadsThem) {
  // The target column holds what is left after the name, the blanks around the path, a password
  // and, in newest mode only, the "#" are taken off.
  struct Case {
    const char* entry;
    bool split;
    const char* name;
    const char* target;
    bool pattern;
    bool newest;
  } cases[] = {
      {"FILES DATEIEN\\ALLFILES.TXT", true, "FILES", "DATEIEN\\ALLFILES.TXT", false, false},
      {"FILES  DATEIEN\\ALLFILES.TXT   !GEHEIM", true, "FILES", "DATEIEN\\ALLFILES.TXT", false,
       false},
      {"NEWS TEXTE\\*.TXT", true, "NEWS", "TEXTE\\*.TXT", true, false},
      {"NODELIST #NL\\NODELIST.*", true, "NODELIST", "NL\\NODELIST.*", true, true},
      // "#" before a plain file is part of its path.
      {"NODELIST #NL\\NODELIST.ZIP", true, "NODELIST", "#NL\\NODELIST.ZIP", false, false},
      // A "?" in the password is none of the target's.
      {"FILES A.TXT !PW?", true, "FILES", "A.TXT", false, false},
      {"FILES", false, "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    MagicTarget magic;
    ASSERT_EQ(magic_target_of(c.entry, magic), c.split);
    // An entry without a path has no parts to compare; for it the false result is all that is
    // checked.
    if (!c.split) continue;
    EXPECT_EQ(magic.name, c.name);
    EXPECT_EQ(magic.target, c.target);
    EXPECT_EQ(magic.pattern, c.pattern);
    EXPECT_EQ(magic.newest, c.newest);
  }
  // mail_entry_path takes the same kind of entry but returns the path alone, with name and
  // password dropped.
  EXPECT_EQ(mail_entry_path("REGELN TEXTE\\REGELN.TXT !GEHEIM"), "TEXTE\\REGELN.TXT");
  EXPECT_EQ(mail_entry_path("REGELN TEXTE\\REGELN.TXT"), "TEXTE\\REGELN.TXT");
}

TEST(MagicFolderTest, OnlyRegularFilesAreReadAndTheirLinesTaken) {
  ScratchDir scratch;
  const std::string folder = scratch.path("magie");
  fs::create_directory(folder);
  scratch.write("magie/files",
                "# die Dateiliste\r\n!geheim\r\n\r\n  dateien/allfiles.txt  \r\n\ttexte/*.txt\n");
  scratch.write("magie/later", "a.txt\n!nopw\n");  // a "!" after a path is a path
  // One byte over the limit, so this is the smallest file that must be refused.
  scratch.write("magie/big", std::string(kMaxMagicFileBytes + 1, 'x'));
  std::string many;
  // The loop runs to kMaxMagicTargets inclusive and so writes one line more than a read may keep.
  for (std::size_t i = 0; i <= kMaxMagicTargets; ++i) many += "f" + std::to_string(i) + "\n";
  scratch.write("magie/many", many);
  scratch.write("magie/.hidden", "x\n");
  // The link leads to a file that can be read, so its refusal below is due to the link itself.
  fs::create_symlink("files", folder + "/link");
  ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
  fs::create_directory(folder + "/sub");

  std::vector<std::string> files;
  // Starts as true so that the check below proves that the call clears it.
  bool more = true;
  ASSERT_TRUE(list_magic_folder(folder, files, more));
  EXPECT_FALSE(more);
  // The names come sorted, not in the order of creation, and the dot file is left out. The listing
  // does not filter by type: link, fifo and directory appear here and are turned down only by
  // read_folder_magic.
  EXPECT_EQ(files, (std::vector<std::string>{"big", "fifo", "files", "later", "link", "many",
                                              "sub"}));

  FolderMagic magic;
  ASSERT_EQ(read_folder_magic(folder, "files", magic), FolderFileRead::kRead);
  // Name and password are raised to upper case, while the targets keep their spelling and lose
  // only the white space around them.
  EXPECT_EQ(magic.name, "FILES");
  EXPECT_EQ(magic.password, "GEHEIM");
  EXPECT_EQ(magic.targets, (std::vector<std::string>{"dateien/allfiles.txt", "texte/*.txt"}));
  EXPECT_TRUE(folder_target_is_pattern(magic, magic.targets[1]));
  EXPECT_FALSE(folder_target_is_pattern(magic, magic.targets[0]));

  ASSERT_EQ(read_folder_magic(folder, "later", magic), FolderFileRead::kRead);
  // The same object still held GEHEIM from the read before, so the empty password shows that each
  // read starts afresh.
  EXPECT_EQ(magic.password, "");
  EXPECT_EQ(magic.targets, (std::vector<std::string>{"a.txt", "!nopw"}));

  ASSERT_EQ(read_folder_magic(folder, "many", magic), FolderFileRead::kRead);
  EXPECT_EQ(magic.targets.size(), kMaxMagicTargets);
  EXPECT_TRUE(magic.more_targets);

  struct Refused {
    const char* file;
    FolderFileRead read;
  } refused[] = {{"link", FolderFileRead::kNotRegular},
                 {"fifo", FolderFileRead::kNotRegular},  // and the read does not block
                 {"sub", FolderFileRead::kNotRegular},
                 {"big", FolderFileRead::kTooLarge},
                 {"gone", FolderFileRead::kUnreadable},
                 {"../magie/files", FolderFileRead::kUnreadable}};
  // The read of "many" left the object full, so the first refusal must empty it. The last name
  // leads back to a file that was read above as "files"; it is the path in the name that is
  // refused.
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.file);
    EXPECT_EQ(read_folder_magic(folder, r.file, magic), r.read);
    EXPECT_TRUE(magic.targets.empty());
  }
}

TEST(MagicFolderTest, AFolderOfManyEntriesIsReadOnlyInPart) {
  ScratchDir scratch;
  const std::string folder = scratch.path("magie");
  fs::create_directory(folder);
  // Makes kMaxFolderEntries + 1 files, one more than a listing returns.
  for (std::size_t i = 0; i <= kMaxFolderEntries; ++i) {
    scratch.write("magie/m" + std::to_string(i), "x\n");
  }
  std::vector<std::string> files;
  bool more = false;
  ASSERT_TRUE(list_magic_folder(folder, files, more));
  EXPECT_TRUE(more);
  EXPECT_EQ(files.size(), kMaxFolderEntries);
  // A missing folder gives false, which sets it apart from a folder that was cut short, where the
  // call succeeds and sets more.
  EXPECT_FALSE(list_magic_folder(scratch.path("none"), files, more));
}
