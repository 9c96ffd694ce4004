// End-to-end calls answering magic names, mail, service and info requests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/index_records.h"
#include "harness.h"
#include "test_system.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// parse_packet skips this many bytes unread, so the first NUL-terminated text starts at offset 92.
// The skipped bytes are kept as Packet::header and can be compared between packets.
constexpr std::size_t kHeaderSize = 92;
// Mail bodies are compared byte for byte, so the odd line end CR CR LF counts. The text before it
// ends in CR LF itself, which makes the leading CR LF here an empty line.
constexpr char kTearline[] = "\r\n--- Varnek/2 V1.02b" VARNEK_TARGET_TAG "\r\r\n";
// The form in which actions() expects the date and time after mask_log_times. The text of a log
// line starts right behind it, so its length matters as well as its letters.
constexpr char kLogHead[] = "DD.MM.YY HH:MM:SS - ";
// Has to match the start of footer_text in minimal_system(): rows_after() ends a table at it and
// footer() finds its line by it.
constexpr char kFooterMark[] = "ENDE";

// The fields of a one-message packet.
struct Packet {
  std::string header;  // packet and message header, 92 bytes
  // Declared in the order in which parse_packet reads them from the packet, each ended by a NUL.
  std::string to, from, subject;
  std::string body;  // message text after the kludge lines
};

// Splits a packet field by field; false when it does not end properly.
bool parse_packet(const std::string& bytes, Packet& packet) {
  std::size_t at = kHeaderSize;
  // Reads one NUL-terminated text at the cursor and moves the cursor past the NUL. A packet
  // shorter than the header, or a text without its NUL, gives false and leaves the cursor where it
  // was.
  auto next_text = [&](std::string& text) {
    std::size_t end = at < bytes.size() ? bytes.find('\0', at) : std::string::npos;
    if (end == std::string::npos) return false;
    text = bytes.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string text;
  // The calls share one cursor, so their order is the field order. After the message text exactly
  // two NUL bytes may remain: a second message or stray bytes behind the first fail the parse. The
  // cursor is at most bytes.size() here, so substr cannot throw.
  if (!next_text(packet.to) || !next_text(packet.from) || !next_text(packet.subject) ||
      !next_text(text) || bytes.substr(at) != std::string(2, '\0')) {
    return false;
  }
  packet.header = bytes.substr(0, kHeaderSize);
  std::size_t pos = 0;  // kludge lines: 0x01 up to CR
  // Each round jumps behind the next CR. A text of 0x01 "A" CR "Hi" leaves pos at 3 and the body
  // "Hi"; a kludge line without a CR makes the packet invalid.
  while (pos < text.size() && text[pos] == '\x01') {
    std::size_t cr = text.find('\r', pos);
    if (cr == std::string::npos) return false;
    pos = cr + 1;
  }
  packet.body = text.substr(pos);
  return true;
}

// Ends the last line as well; an empty list gives an empty string, so a case without config_ lines
// adds nothing to the configuration.
std::string crlf_text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

Lines crlf_lines(const std::string& bytes) {
  Lines lines;
  for (std::string& line : split_lines(bytes)) {
    // Drops one CR at most, so lines ended by LF or by CR LF compare alike, while a line ended by
    // CR CR LF keeps a CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines after a rule, up to an empty line or the footer.
Lines rows_after(const std::string& body, const std::string& rule) {
  Lines lines = crlf_lines(body);
  Lines rows;
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != rule) ++i;
  // The first step passes the rule itself. Without a match i is already lines.size(), so the loop
  // ends at once: a missing table and an empty one both give no rows.
  for (++i; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i].rfind(kFooterMark, 0) == 0) break;
    rows.push_back(lines[i]);
  }
  return rows;
}

// 0xC4 is the horizontal line of code page 437, one byte per column, so width is also the length
// in bytes.
std::string rule(std::size_t width) { return std::string(width, '\xC4'); }

// Takes the calendar year and a month from 1: December 1997 becomes tm_year 97 and tm_mon 11. With
// tm_isdst at -1 mktime decides about summer time itself, so the hour holds in any time zone.
std::time_t local_epoch(int year, int month, int day, int hour, int minute) {
  std::tm parts{};
  parts.tm_year = year - 1900, parts.tm_mon = month - 1, parts.tm_mday = day;
  parts.tm_hour = hour, parts.tm_min = minute, parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// One call of varnek in a scratch directory: configuration, session file,
// request list, templates and an index set that the case fills in.
class NamedRequestsE2E : public ::testing::Test {
 protected:
  // Runs before the case has filled config_, so the configuration written here lacks its lines;
  // call() writes varnek.cfg again with them.
  void SetUp() override {
    test_system::write_system_files(s_, minimal_system());
    write_index({});
  }

  // The system of every call here; config_ adds its lines.
  test_system::MinimalSystem minimal_system() const {
    test_system::MinimalSystem system;
    // These two texts are what the failure rows show for a refused password and for a name not
    // found in the index. The lines of the case follow them.
    system.config = "TEXTPWERROR Falsches Passwort\r\nTEXTFILENOTFOUND Nicht gefunden\r\n" +
                    crlf_text(config_);
    // The cases read the three values as files sent, requests failed and whole thousands of bytes,
    // cut off: 12995 bytes give 12 and 15345 give 15.
    system.footer_text = "ENDE @ESFILES/@NOFILES/@ESKILOB\r\n";
    system.empty_index_set = false;
    return system;
  }

  // Index records for files of the directory AREA (sizes as on disk).
  void write_index(const std::vector<std::pair<std::string, std::string>>& files) {
    // A case writes its files first and then calls this, replacing the empty set from SetUp.
    std::vector<test_system::Entry> entries;
    for (const auto& [name, description] : files) entries.push_back({name, 1, description});
    test_system::write_index_set(s_, "HD", {{"AREA\\", "", 1}}, entries);
  }

  // Configuration, session and request list are written anew for each call, so a case may change
  // config_ or aka_ between calls. The log is left alone; a case that calls in a loop empties it
  // itself before it uses actions(). The task number goes on the command line and reaches a
  // service as its second argument.
  ProgramResult call(const Lines& requests, int task = 1) {
    s_.write("varnek.cfg", test_system::config_text(minimal_system()));
    s_.write("call.srf", "SYSOP Kurt Anrufer\r\nAKA " + aka_ +
                             "\r\nBAUD 28800\r\nREQUESTLIST call.req\r\n"
                             "RESPONSELIST call.rsp\r\n");
    s_.write("call.req", crlf_text(requests));
    return s_.varnek({"call.srf", std::to_string(task)});
  }

  // The resolved host path of a scratch file, as the response list names it.
  std::string host(const std::string& relative) const {
    // Only the scratch directory is resolved, so the file itself need not exist. An empty name
    // gives the directory with a slash at its end, which packet_of() relies on.
    return (fs::canonical(s_.dir()) / relative).string();
  }
  Lines response() const { return crlf_lines(s_.read("call.rsp")); }
  // The response list after the reply packet's line.
  Lines listed() const {
    // The first line is the reply packet, which reply() reads. The check keeps an empty list from
    // erasing past its end.
    Lines lines = response();
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  // A packet named by a response-list line (its mark dropped).
  Packet packet_of(const std::string& line) const {
    Packet packet;
    // Cuts the mark and the scratch directory with its slash, so "^" + host("PKT/x") becomes
    // "PKT/x". This needs a mark of exactly one character. A failed parse is reported but not
    // fatal, and the packet then comes back partly filled.
    EXPECT_TRUE(parse_packet(s_.read(line.substr(1 + host("").size())), packet)) << line;
    return packet;
  }
  // at() throws on an empty response list, so a call that wrote no reply fails the test instead of
  // reading out of bounds.
  Packet reply() const { return packet_of(response().at(0)); }
  Lines sent_rows() const {
    // The widths add up to 77 columns here and in failure_rows(). The second gap, between size and
    // description, tells the two tables apart.
    return rows_after(reply().body, rule(12) + "  " + rule(8) + "  " + rule(53));
  }
  Lines failure_rows() const {
    return rows_after(reply().body, rule(12) + "  " + rule(63));
  }
  // Gives the whole first line that starts with the mark, or an empty string when the reply has
  // none, which then fails the comparison.
  std::string footer() const {
    for (const std::string& line : crlf_lines(reply().body)) {
      if (line.rfind(kFooterMark, 0) == 0) return line;
    }
    return std::string();
  }
  // The log lines of files sent, missing or refused, time masked, from
  // the text on.
  Lines actions() const {
    // Keeps the first character of a log line, the + or !, and joins it to the text behind the
    // time. Lines without a masked time are passed over.
    Lines found;
    for (const std::string& line : crlf_lines(mask_log_times(s_.read("VARNEK.LOG")))) {
      std::size_t at = line.find(kLogHead);
      if (at == std::string::npos) continue;
      // sizeof counts the NUL that ends the literal, hence the 1 taken off.
      std::string text = line.substr(at + sizeof kLogHead - 1);
      // "(Sende" is left open to take in the Magic, SendDatei, SendMail, RequestMail and Service
      // forms and the plain one with a size. No kind starts another, so a line is added once at
      // most.
      for (const char* kind : {"(Sende", "(Fehlt)", "(PasswortError)"}) {
        if (text.rfind(kind, 0) == 0) found.push_back(line.substr(0, 1) + " " + text);
      }
    }
    return found;
  }
  // The log text of a packet named by a response-list line.
  static std::string packet_text(const std::string& line) {
    // The log writes a packet as a DOS path below the system, the response list as a host path.
    // The mark stands before the directory part, so filename() drops it too.
    return "PKT\\" + fs::path(line).filename().string();
  }

  Scratch s_;
  Lines config_;
  std::string aka_ = "2:240/5";
};

TEST_F(NamedRequestsE2E, MagicFilesPatternsNewestAndMissingTargets) {
  s_.write("FILES/ALLFILES.TXT", std::string(12345, 'a'));
  s_.write("NEWS/c.txt", std::string(300, 'c'));
  s_.write("NEWS/a.txt", std::string(100, 'a'));
  s_.write("NEWS/B.TXT", std::string(200, 'b'));
  s_.write("NEWS/d.doc", "d");
  // NODELIST.364 has the highest number but the oldest time, so choosing by name would send the
  // wrong file; the expected one is .357 of 23 December.
  const std::pair<const char*, std::time_t> nodelists[] = {
      {"NL/NODELIST.343", local_epoch(1997, 12, 9, 10, 0)},
      {"NL/NODELIST.350", local_epoch(1997, 12, 16, 10, 0)},
      {"NL/NODELIST.357", local_epoch(1997, 12, 23, 10, 0)},
      {"NL/NODELIST.364", local_epoch(1997, 12, 2, 10, 0)},
  };
  for (const auto& [name, epoch] : nodelists) {
    s_.write(name, std::string(50, 'n'));
    s_.set_mtime(name, epoch);
  }
  // This file exists, yet the case expects its # entry, which has no wildcard, to be answered as
  // missing.
  s_.write("ZIP/NODELIST.ZIP", "zip");
  config_ = {"MAGIC FILES FILES\\ALLFILES.TXT", "MAGIC NEWS NEWS\\*.TXT",
             "MAGIC NODELIST #NL\\NODELIST.*", "MAGIC NLZIP #ZIP\\NODELIST.ZIP",
             "MAGIC GONE FILES\\GONE.TXT"};
  // The names come in another order than the entries, and one in lower case, so neither the order
  // nor the case of the requests can decide the result.
  ProgramResult r = call({"GONE", "NODELIST", "NEWS", "NLZIP", "files"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  // Entries in configuration order; a pattern's files in search order.
  EXPECT_EQ(listed(),
            (Lines{host("FILES/ALLFILES.TXT"), host("NEWS/a.txt"), host("NEWS/B.TXT"),
                   host("NEWS/c.txt"), host("NL/NODELIST.357")}));
  EXPECT_EQ(sent_rows(), (Lines{"ALLFILES.TXT     12345  Magic-Request -> FILES",
                                "a.txt              100  Magic-Request -> NEWS",
                                "B.TXT              200  Magic-Request -> NEWS",
                                "c.txt              300  Magic-Request -> NEWS",
                                "NODELIST.357        50  Magic-Request -> NODELIST"}));
  EXPECT_EQ(actions(),
            (Lines{"+ (Sende Magic     12345) FILES\\ALLFILES.TXT",
                   "+ (Sende Magic       100) NEWS\\*.TXT",
                   "+ (Sende Magic       200) NEWS\\*.TXT",
                   "+ (Sende Magic       300) NEWS\\*.TXT",
                   "+ (Sende Magic        50) NL\\NODELIST.*",
                   "! (Fehlt) #ZIP\\NODELIST.ZIP", "! (Fehlt) FILES\\GONE.TXT"}));
  EXPECT_EQ(failure_rows(), (Lines{"NLZIP         MagicFile z.Zt. nicht vorhanden",
                                   "GONE          MagicFile z.Zt. nicht vorhanden"}));
  // Five files and two failures; 12345 + 100 + 200 + 300 + 50 = 12995 bytes show as 12.
  EXPECT_EQ(footer(), "ENDE 5/2/12");
  EXPECT_NE(r.out.find("\nMagic    FILES FILES\\ALLFILES.TXT"), std::string::npos);
  EXPECT_NE(
      r.out.find("\nErr:     File #ZIP\\NODELIST.ZIP nicht vorhanden !\n\nMagic ?? NLZIP"),
      std::string::npos);
}

// A folder of magic files: each file a name, each line a path; a link and
// a FIFO in it are no magics, and a MAGIC entry of the same name wins.
TEST_F(NamedRequestsE2E, FolderMagicsSendTheirLinesAndFollowNoLink) {
  s_.write("FILES/ALLFILES.TXT", "0123456789");
  s_.write("NEWS/a.txt", std::string(100, 'a'));
  s_.write("NEWS/b.txt", std::string(200, 'b'));
  // The line with # is expected to be skipped and the one with ! to set the password; the request
  // spells it in capitals, so case must not matter.
  s_.write("magie/Files", "# die Dateiliste\r\n!geheim\r\nFILES/ALLFILES.TXT\r\n");
  s_.write("magie/news", "NEWS/*.txt\nNEWS/gone.txt\n");
  s_.write("magie/regeln", "NEWS/b.txt\n");
  fs::create_symlink("Files", s_.path("magie/link"));
  // Opening a FIFO to read waits for a writer, so a program that tried to read this one as a magic
  // file would hang here.
  ASSERT_EQ(::mkfifo(s_.path("magie/fifo").c_str(), 0644), 0);
  config_ = {"ORDNERMAGIC magie", "MAGIC REGELN NEWS\\a.txt"};
  ProgramResult r = call({"FILES !GEHEIM", "NEWS", "REGELN", "LINK", "FIFO"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  // The MAGIC entry comes first, then the magics of the folder. NEWS/a.txt is listed twice because
  // two magics name it, and the footer counts it twice.
  EXPECT_EQ(listed(), (Lines{host("NEWS/a.txt"), host("FILES/ALLFILES.TXT"), host("NEWS/a.txt"),
                             host("NEWS/b.txt")}));
  EXPECT_EQ(sent_rows(), (Lines{"A.TXT              100  Magic-Request -> REGELN",
                                "ALLFILES.TXT        10  Magic-Request -> FILES",
                                "a.txt              100  Magic-Request -> NEWS",
                                "b.txt              200  Magic-Request -> NEWS"}));
  EXPECT_EQ(actions(), (Lines{"+ (Sende Magic       100) NEWS\\A.TXT",
                              "+ (Sende Magic        10) FILES/ALLFILES.TXT",
                              "+ (Sende Magic       100) NEWS/*.txt",
                              "+ (Sende Magic       200) NEWS/*.txt", "! (Fehlt) NEWS/gone.txt"}));
  // The link and the FIFO are looked for in the index like any name.
  EXPECT_EQ(failure_rows(), (Lines{"LINK          Nicht gefunden", "FIFO          Nicht gefunden",
                                   "NEWS          MagicFile z.Zt. nicht vorhanden"}));
  EXPECT_EQ(footer(), "ENDE 4/3/0");
  EXPECT_NE(r.out.find("\nMagic    FILES MAGIE\\Files"), std::string::npos) << r.out;

  // The folder's password is asked for as an entry's.
  ProgramResult refused = call({"FILES"});
  ASSERT_EQ(refused.exit_code, 0) << refused.out;
  // The log still holds the lines of the first call, so this part checks the reply alone.
  EXPECT_EQ(failure_rows(), (Lines{"FILES         Falsches Passwort"}));
}

TEST_F(NamedRequestsE2E, MagicPasswordAcceptedAndRefused) {
  s_.write("FILES/ALLFILES.TXT", "0123456789");
  config_ = {"MAGIC SECRET FILES\\ALLFILES.TXT !PW"};
  const Lines refused = {"SECRET        Falsches Passwort"};
  struct Case {
    const char* request;
    Lines rows, failures, actions;
    const char* footer;
  } cases[] = {
      {"SECRET !PW",
       {"ALLFILES.TXT        10  Magic-Request -> SECRET"},
       {},
       {"+ (Sende Magic        10) FILES\\ALLFILES.TXT"},
       "ENDE 1/0/0"},
      {"SECRET !XX", {}, refused, {"+ (PasswortError) SECRET"}, "ENDE 0/1/0"},
      {"SECRET", {}, refused, {"+ (PasswortError) SECRET"}, "ENDE 0/1/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // actions() reads the whole log; lines of the round before would otherwise count for this one.
    s_.write("VARNEK.LOG", "");
    ProgramResult r = call({c.request});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed().size(), c.rows.size());
    EXPECT_EQ(sent_rows(), c.rows);
    EXPECT_EQ(failure_rows(), c.failures);
    EXPECT_EQ(actions(), c.actions);
    EXPECT_EQ(footer(), c.footer);
    // Demands the message when a refusal is expected and its absence when the password fits. The
    // exit code is 0 in both cases.
    EXPECT_EQ(r.out.find("\nPassErr  SECRET") != std::string::npos, !c.failures.empty());
  }
}

TEST_F(NamedRequestsE2E, EntriesOfOneNameAndMagicNamesWithOtherText) {
  s_.write("FILES/ONE.TXT", "1");
  s_.write("FILES/TWO.TXT", "22");
  s_.write("AREA/FILES", "indexed");
  write_index({{"FILES", "Die Liste"}});
  // Both entries named DUP are to be served, but once each although two requests name them. The
  // password in the second request does no harm, as the entries have none.
  config_ = {"MAGIC DUP FILES\\ONE.TXT", "MAGIC DUP FILES\\TWO.TXT",
             "MAGIC FILES FILES\\ONE.TXT"};
  // FILES followed by other text is no magic name: the index sends it.
  ProgramResult r = call({"DUP", "DUP !X", "FILES XYZ"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  EXPECT_EQ(listed(),
            (Lines{host("FILES/ONE.TXT"), host("FILES/TWO.TXT"), host("AREA/FILES")}));
  EXPECT_EQ(sent_rows(), (Lines{"ONE.TXT              1  Magic-Request -> DUP",
                                "TWO.TXT              2  Magic-Request -> DUP",
                                "FILES                7  Die Liste"}));
  EXPECT_EQ(actions(), (Lines{"+ (Sende Magic         1) FILES\\ONE.TXT",
                              "+ (Sende Magic         2) FILES\\TWO.TXT",
                              "+ (Sende         7) AREA\\FILES"}));
  EXPECT_EQ(footer(), "ENDE 3/0/0");
}

TEST_F(NamedRequestsE2E, FixedFilesGoOutWithEveryCallByMailerKind) {
  s_.write("TXT/NEWS.TXT", "news");
  s_.write("TXT/INFO.TXT", "info");
  struct Case {
    const char* mailer_line;
    const char* packet_mark;
    const char* file_mark;
  } cases[] = {{"", "^", ""}, {"MAILER XENIA", "^", "+"}, {"MAILER BINKD", "=", "+"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mailer_line);
    s_.write("VARNEK.LOG", "");
    config_ = {c.mailer_line, "SENDDATEI NEWS TXT\\NEWS.TXT", "SENDDATEI TXT\\INFO.TXT"};
    // An empty request list still brings a reply packet and the fixed files. These are missing
    // from the table and from the footer counts.
    ProgramResult r = call({});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(response().at(0).substr(0, 1), c.packet_mark);
    EXPECT_EQ(listed(), (Lines{c.file_mark + host("TXT/NEWS.TXT"),
                               c.file_mark + host("TXT/INFO.TXT")}));
    EXPECT_EQ(actions(), (Lines{"+ (Sende SendDatei) TXT\\NEWS.TXT",
                                "+ (Sende SendDatei) TXT\\INFO.TXT"}));
    EXPECT_TRUE(sent_rows().empty());
    EXPECT_EQ(footer(), "ENDE 0/0/0");
  }
}

TEST_F(NamedRequestsE2E, FixedMailsAndMailRequestsAreTextPackets) {
  s_.write("TXT/ONE.TXT", "Erster Text\r\n");
  s_.write("TXT/TWO.TXT", "Zweiter Text\r\nZeile 2\r\n");
  s_.write("TXT/HILFE.TXT", "Hilfe\r\n");
  config_ = {"SENDMAIL INFO TXT\\ONE.TXT", "SENDMAIL TXT\\TWO.TXT",
             "REQUESTMAIL HILFE TXT\\HILFE.TXT", "REQUESTMAIL WEG TXT\\WEG.TXT"};
  ProgramResult r = call({"HILFE", "WEG"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  Lines list = listed();
  // Stops here on a wrong count, since the loop below indexes expected[] by the position in the
  // list. WEG.TXT is never written, so WEG brings no packet.
  ASSERT_EQ(list.size(), 3u);
  struct {
    const char* subject;
    std::string body;
    const char* log_head;
  } expected[] = {
      {"Info...", "Erster Text\r\n", "+ (Sende SendMail)  "},
      {"Info...", "Zweiter Text\r\nZeile 2\r\n", "+ (Sende SendMail)  "},
      {"Deine Anforderung...", "Hilfe\r\n", "+ (Sende RequestMail) "},
  };
  Lines logged;
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string& line = list[i];
    ASSERT_EQ(line.substr(0, 1), "^");
    Packet packet = packet_of(line);
    // Compares all 92 bytes, so a mail packet may differ from the reply in its texts but in
    // nothing of its header.
    EXPECT_EQ(packet.header, reply().header);
    EXPECT_EQ(packet.subject, expected[i].subject);
    EXPECT_EQ(packet.body, expected[i].body + kTearline);
    logged.push_back(expected[i].log_head + packet_text(line));
  }
  logged.push_back("! (Fehlt) TXT\\WEG.TXT");
  EXPECT_EQ(actions(), logged);
  EXPECT_EQ(sent_rows(), Lines{"Entfaellt            0  Mail-Request -> HILFE"});
  EXPECT_EQ(failure_rows(), Lines{"WEG           Mail-Text z.Zt. nicht verfuegbar"});
  EXPECT_NE(r.out.find("\nReqMail? WEG"), std::string::npos);
  // A mail that was sent does not count as a file, but a missing one counts as a failure.
  EXPECT_EQ(footer(), "ENDE 0/1/0");
}

TEST_F(NamedRequestsE2E, ServiceRunsOnceWithItsArgumentsAndNoShell) {
  // Appends the number of arguments and then each on its own line. Because of the append, a second
  // run in the same call would show up in args.txt.
  s_.write(
      "BIN/SVC.SH",
      "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
      "done; } >> args.txt\n");
  fs::permissions(s_.path("BIN/SVC.SH"), fs::perms::owner_all);
  // A shell would split this at the blanks and create PWNED, P2 or P3. The script must instead get
  // it unchanged as one of three arguments.
  aka_ = "2:240/5;touch PWNED$(touch P2)`touch P3`'\"|&";
  // The X of the last entry is taken as part of the path, so that entry counts as missing although
  // SVC.SH exists.
  config_ = {"SERVICE SVC BIN\\SVC.SH", "SERVICE GONE BIN\\GONE.SH",
             "SERVICE ARGS BIN\\SVC.SH X"};
  ProgramResult r = call({"SVC", "GONE", "ARGS"}, 3);
  ASSERT_EQ(r.exit_code, 0) << r.out;

  EXPECT_EQ(s_.read("args.txt"), "3\n" + aka_ + "\n3\n" + host("call.rsp") + "\n");
  for (const char* trap : {"PWNED", "P2", "P3"}) EXPECT_FALSE(s_.exists(trap)) << trap;
  EXPECT_EQ(sent_rows(), (Lines{"SVC                     Service-Request",
                                "GONE                    Service-Request nicht aktiv",
                                "ARGS                    Service-Request nicht aktiv"}));
  EXPECT_EQ(actions(), (Lines{"+ (Sende Service) SVC", "! (Fehlt) BIN\\GONE.SH",
                              "! (Fehlt) BIN\\SVC.SH X"}));
  EXPECT_TRUE(failure_rows().empty());
  // Services that are not active stand in the table of files sent, yet they count neither as sent
  // nor as failed.
  EXPECT_EQ(footer(), "ENDE 1/0/0");
}

TEST_F(NamedRequestsE2E, MixedCallKeepsTheOrderOfEveryAnswer) {
  s_.write("TXT/NEWS.TXT", "news");
  s_.write("TXT/ONE.TXT", "Info\r\n");
  s_.write("TXT/HILFE.TXT", "Hilfe\r\n");
  s_.write("FILES/ALLFILES.TXT", std::string(12345, 'a'));
  s_.write("AREA/FOO.ZIP", std::string(1000, 'f'));
  s_.write("AREA/BAR.ZIP", std::string(2000, 'b'));
  s_.write("BIN/SVC.SH", "#!/bin/sh\nprintf '%s|' \"$@\" > args.txt\n");
  fs::permissions(s_.path("BIN/SVC.SH"), fs::perms::owner_all);
  write_index({{"FOO.ZIP", "Foo"}, {"BAR.ZIP", "Bar"}});
  aka_ = "2:240/5.7";
  config_ = {"SENDDATEI NEWS TXT\\NEWS.TXT", "SENDMAIL TXT\\ONE.TXT",
             "SERVICE SVC BIN\\SVC.SH", "REQUESTMAIL HILFE TXT\\HILFE.TXT",
             "MAGIC FILES FILES\\ALLFILES.TXT"};
  ProgramResult r = call({"FOO.ZIP", "SVC", "HILFE", "MISSING.ZIP", "FILES", "BAR.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  Lines list = listed();
  ASSERT_EQ(list.size(), 6u);
  // Packet names are not known beforehand, so entries 1 and 3 are compared with themselves here
  // and told apart by their subjects below.
  EXPECT_EQ(list, (Lines{host("TXT/NEWS.TXT"), list[1], host("FILES/ALLFILES.TXT"),
                         list[3], host("AREA/FOO.ZIP"), host("AREA/BAR.ZIP")}));
  EXPECT_EQ(packet_of(list[1]).subject, "Info...");
  EXPECT_EQ(packet_of(list[3]).subject, "Deine Anforderung...");
  // The point split off for the reply packet is given back to the service.
  EXPECT_EQ(s_.read("args.txt"), "2:240/5.7|1|" + host("call.rsp") + "|");

  EXPECT_EQ(sent_rows(),
            (Lines{"ALLFILES.TXT     12345  Magic-Request -> FILES",
                   "Entfaellt            0  Mail-Request -> HILFE",
                   "SVC                     Service-Request",
                   "FOO.ZIP           1000  Foo", "BAR.ZIP           2000  Bar"}));
  EXPECT_EQ(failure_rows(), Lines{"MISSING.ZIP   Nicht gefunden"});
  EXPECT_EQ(
      actions(),
      (Lines{"+ (Sende SendDatei) TXT\\NEWS.TXT",
             "+ (Sende SendMail)  " + packet_text(list[1]),
             "+ (Sende Magic     12345) FILES\\ALLFILES.TXT",
             "+ (Sende RequestMail) " + packet_text(list[3]), "+ (Sende Service) SVC",
             "+ (Sende      1000) AREA\\FOO.ZIP", "+ (Sende      2000) AREA\\BAR.ZIP"}));
  // Magic 1, service 1, indexed 2; 15345 bytes.
  EXPECT_EQ(footer(), "ENDE 4/1/15");
  std::size_t magic = r.out.find("\nMagic    FILES FILES\\ALLFILES.TXT");
  std::size_t mail = r.out.find("\nReqMail  HILFE TXT\\HILFE.TXT");
  std::size_t service = r.out.find("\nService  SVC BIN\\SVC.SH");
  // A text that is not found gives npos, the largest value. The two comparisons and the last check
  // together therefore prove that all three were found, in this order.
  EXPECT_LT(magic, mail);
  EXPECT_LT(mail, service);
  EXPECT_NE(service, std::string::npos);
}

// Every fixed word of the reply comes from its key; the layout stays.
TEST_F(NamedRequestsE2E, OwnTextsReplaceEveryFixedWordOfTheReply) {
  s_.write("TXT/ONE.TXT", "Info\r\n");
  s_.write("TXT/HELP.TXT", "Help\r\n");
  s_.write("FILES/ALLFILES.TXT", std::string(12345, 'a'));
  s_.write("BIN/SVC.SH", "#!/bin/sh\n");
  fs::permissions(s_.path("BIN/SVC.SH"), fs::perms::owner_all);
  // The entries cover a served and a missing target each for magic, mail and service, so that each
  // replaced row text has a row to appear in.
  config_ = {"SENDMAIL TXT\\ONE.TXT",
             "REQUESTMAIL HELP TXT\\HELP.TXT",
             "REQUESTMAIL GONEMAIL TXT\\GONE.TXT",
             "MAGIC FILES FILES\\ALLFILES.TXT",
             "MAGIC GONE FILES\\GONE.TXT",
             "SERVICE SVC BIN\\SVC.SH",
             "SERVICE OFF BIN\\OFF.SH",
             "TEXTREPLYSUBJECT Your file request",
             "TEXTMAILSUBJECT Your request...",
             "TEXTINFOSUBJECT News",
             "TEXTECHOHEAD Your request:",
             "TEXTSENTHEAD was served as follows:",
             "TEXTREFUSEDHEAD These could not be served:",
             "TEXTCOLNAME File name",
             "TEXTCOLSIZE Size",
             "TEXTCOLINFO Description",
             "TEXTCOLREASON Reason",
             "TEXTMAGICROW Magic request",
             "TEXTMAILNAME n/a",
             "TEXTMAILROW Mail request",
             "TEXTSERVICEROW Service request",
             "TEXTSERVICEOFF Service inactive",
             "TEXTMAGICMISSING Magic file not there",
             "TEXTMAILMISSING Mail text not there"};
  ProgramResult r = call({"FILES", "GONE", "HELP", "GONEMAIL", "SVC", "OFF", "MISSING.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  Lines list = listed();
  // The list holds the fixed mail, the magic file and the requested mail, in that order; the
  // subjects below are read from positions 0 and 2.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(reply().subject, "Your file request");
  EXPECT_EQ(packet_of(list[0]).subject, "News");
  EXPECT_EQ(packet_of(list[2]).subject, "Your request...");
  const std::string body = reply().body;
  // The plain literals are wrapped in std::string because a braced list in a range for needs one
  // element type. The rule of 12 behind both headings shows that longer or shorter words leave the
  // column widths alone.
  for (const std::string& text :
       {std::string("\xFE Your request:\r\n"), std::string("\xFE was served as follows:\r\n"),
        "\r\nFile name     Size      Description\r\n" + rule(12),
        std::string("\xFE These could not be served:\r\n"),
        "\r\nFile name     Reason\r\n" + rule(12)}) {
    EXPECT_NE(body.find(text), std::string::npos) << text << "\n" << body;
  }
  EXPECT_EQ(sent_rows(), (Lines{"ALLFILES.TXT     12345  Magic request -> FILES",
                                "n/a                  0  Mail request -> HELP",
                                "SVC                     Service request",
                                "OFF                     Service inactive"}));
  // The name missing from the index comes first though it was requested last; the missing magic
  // and mail follow. Its text is the one set in minimal_system().
  EXPECT_EQ(failure_rows(), (Lines{"MISSING.ZIP   Nicht gefunden",
                                   "GONE          Magic file not there",
                                   "GONEMAIL      Mail text not there"}));
}

}  // namespace
