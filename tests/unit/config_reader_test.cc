// Tests of the varnek.cfg reader: every key lands in its Settings field.
#include "varnek/config/config_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "varnek/records/macro_table.h"
#include "varnek/run/run.h"

namespace {

::Run run_with_lines(int32_t task, std::initializer_list<std::string> lines) {
  ::Run run;
  // The task is set before the first line is handled, because lines with a task designator are
  // stored or dropped according to it; set afterwards, it would come too late for them.
  run.task = task;
  // The lines go into one run in the order given, so a test can show what a later line does to the
  // result of an earlier one.
  for (const std::string& line : lines) handle_config_line(run, line);
  return run;
}

// A file of the hard-disk or CD set, as a text field of Settings.
template <std::string IndexSetPaths::*file>
std::string& hd_file(Settings& settings) { return settings.hd.*file; }
// A pointer to member of Settings cannot reach a field inside settings.cd, so the field of the
// inner struct is a template argument. Each instance is then an ordinary function from Settings to
// a string, which fits the same table column as a direct member pointer.
template <std::string IndexSetPaths::*file>
std::string& cd_file(Settings& settings) { return settings.cd.*file; }

}  // namespace

TEST(ConfigReaderTest, SingleTextKeysTakeUpperCaseOrWrittenValue) {
  using Field = std::function<std::string&(Settings&)>;
  // std::function calls a pointer to data member as if it were a function of the object, so
  // &Settings::sysop and &hd_file<...> can stand in one column and are both used as
  // c.field(run.settings).
  struct Case {
    std::string line;
    Field field;
    // The byte \x81 must come through unchanged. Its hex escape ends where it should only because
    // the l behind it is no hex digit; a letter from a to f there would become part of the number.
    std::string value;
  } cases[] = {
      {"VNHEADER c:\\t\\head.txt", &Settings::vnheader, "C:\\T\\HEAD.TXT"},
      {"vnfooter foot.txt", &Settings::vnfooter, "FOOT.TXT"},
      {"VNNOTFOUND nf", &Settings::vnnotfound, "NF"},
      {"TWITTEMPLATE tw", &Settings::twittemplate, "TW"},
      {"SLOWTEMPLATE sl", &Settings::slowtemplate, "SL"},
      {"NOREQTEMPLATE nr", &Settings::noreqtemplate, "NR"},
      {"CRAZYTEMPLATE cr", &Settings::crazytemplate, "CR"},
      {"PASSWORDFILE nein", &Settings::passwordfile, "NEIN"},
      {"HDMAININDEX hd.idx", &hd_file<&IndexSetPaths::main_index>, "HD.IDX"},
      {"HDMAINDESCINDEX hd.dsc", &hd_file<&IndexSetPaths::desc_index>, "HD.DSC"},
      {"HDMAINPATHINDEX hd.pth", &hd_file<&IndexSetPaths::path_index>, "HD.PTH"},
      {"CDMAININDEX cd.idx", &cd_file<&IndexSetPaths::main_index>, "CD.IDX"},
      {"CDMAINDESCINDEX cd.dsc", &cd_file<&IndexSetPaths::desc_index>, "CD.DSC"},
      {"CDMAINPATHINDEX cd.pth", &cd_file<&IndexSetPaths::path_index>, "CD.PTH"},
      {"HDLONGINDEX hd.lng", &hd_file<&IndexSetPaths::long_index>, "HD.LNG"},
      {"CDLONGINDEX cd.lng", &cd_file<&IndexSetPaths::long_index>, "CD.LNG"},
      {"SYSOP Hans M\x81ller", &Settings::sysop, "Hans M\x81ller"},
      {"BBSNAME Die Box", &Settings::bbsname, "Die Box"},
      {"TEXTFILENOTFOUND Nicht gefunden", &Settings::textfilenotfound, "Nicht gefunden"},
      {"TEXTPWERROR Passwort falsch", &Settings::textpwerror, "Passwort falsch"},
      {"TEXTNOREQ Gesperrt", &Settings::textnoreq, "Gesperrt"},
      {"TEXTLIMFILES Zu viele", &Settings::textlimfiles, "Zu viele"},
      {"TEXTLIMMINUT Zu lange", &Settings::textlimminut, "Zu lange"},
      {"TEXTLIMKILOB Zu gross", &Settings::textlimkilob, "Zu gross"},
      {"TEXTNOACCESS Kein Zugriff", &Settings::textnoaccess, "Kein Zugriff"},
      {"TEXTNOTNEWER Nicht neuer", &Settings::textnotnewer, "Nicht neuer"},
      {"TEXTLIMOPEN Zu viele *-Muster", &Settings::textlimopen, "Zu viele *-Muster"},
      {"TEXTREPLYSUBJECT Your file request", &Settings::textreplysubject, "Your file request"},
      {"textmailsubject Your request...", &Settings::textmailsubject, "Your request..."},
      {"TEXTINFOSUBJECT News", &Settings::textinfosubject, "News"},
      {"TEXTECHOHEAD Your request:", &Settings::textechohead, "Your request:"},
      {"TEXTSENTHEAD was served as follows:", &Settings::textsenthead, "was served as follows:"},
      {"TEXTREFUSEDHEAD Not served:", &Settings::textrefusedhead, "Not served:"},
      {"TEXTCOLNAME File name", &Settings::textcolname, "File name"},
      {"TEXTCOLSIZE Size", &Settings::textcolsize, "Size"},
      {"TEXTCOLINFO Description", &Settings::textcolinfo, "Description"},
      {"TEXTCOLREASON Reason", &Settings::textcolreason, "Reason"},
      {"TEXTMAGICROW Magic request", &Settings::textmagicrow, "Magic request"},
      {"TEXTMAILNAME n/a", &Settings::textmailname, "n/a"},
      {"TEXTMAILROW Mail request", &Settings::textmailrow, "Mail request"},
      {"TEXTSERVICEROW Service request", &Settings::textservicerow, "Service request"},
      {"TEXTSERVICEOFF Service inactive", &Settings::textserviceoff, "Service inactive"},
      {"TEXTMAGICMISSING Magic file gone", &Settings::textmagicmissing, "Magic file gone"},
      {"TEXTMAILMISSING Mail text gone", &Settings::textmailmissing, "Mail text gone"},
      {"CHRS cp437 2", &Settings::chrs, "CP437 2"},
      {"PKTPATH C:\\PKT", &Settings::pktpath, "C:\\PKT\\"},
      {"PKTPATH\tc:\\pkt\\", &Settings::pktpath, "C:\\PKT\\"},
      {"PKTPATHC:\\PKT", &Settings::pktpath, "C:\\PKT\\"},
      {"PKTPATH", &Settings::pktpath, "\\"},
      {"VNHEADER head.txt\t", &Settings::vnheader, "HEAD.TXT\t"},  // a trailing tab stays
      {"  \tVNHEADER  x  \r\n", &Settings::vnheader, "X"},
  };
  // Each case gets a fresh run, so a value left by an earlier line for the same field cannot make
  // a later case pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ::Run run = run_with_lines(1, {c.line});
    EXPECT_EQ(c.field(run.settings), c.value);
  }
}

// The one line given sets a field that is not checked here, so the values below are the ones a run
// has when their keys are absent.
TEST(ConfigReaderTest, NewKeysLeftOutKeepTheirDefaults) {
  ::Run run = run_with_lines(1, {"TEXTNOACCESS x"});
  EXPECT_EQ(run.settings.textnotnewer, "Keine neuere Version");
  EXPECT_EQ(run.settings.chrs, "");
  EXPECT_EQ(run.settings.textlimopen, "Zu viele Muster mit * oder ? vorn");
  EXPECT_EQ(run.settings.maxopenpatterns, 200);
  EXPECT_FALSE(run.settings.logutf8);
  // LOGUTF8 is a flag: the bare key, here in lower case, turns it on without a value.
  EXPECT_TRUE(run_with_lines(1, {"logutf8"}).settings.logutf8);
}

// Keys match by the start of a line, so no key may begin with another.
TEST(ConfigReaderTest, NoKeyBeginsWithAnother) {
  const std::vector<std::string_view> keys = config_keywords();
  for (std::string_view key : keys) {
    for (std::string_view other : keys) {
      // A key begins with itself, so that pair is left out. The two loops visit the other pairs in
      // both orders, which matters because starts_with looks in one direction only.
      if (key == other) continue;
      EXPECT_FALSE(key.starts_with(other)) << key << " " << other;
    }
  }
}

// Each line with a list key appends an entry in upper case, with the blanks inside the value kept.
// The limit of 99 characters counts the value alone, not the key: 120 times x becomes 99 times X.
TEST(ConfigReaderTest, ListKeysAddOneEntryPerLineCutTo99) {
  using Field = std::vector<std::string> Settings::*;
  struct Case {
    const char* keyword;
    Field field;
  } cases[] = {
      {"MAGIC", &Settings::magic},         {"REQUESTMAIL", &Settings::requestmail},
      {"SENDDATEI", &Settings::senddatei}, {"SENDMAIL", &Settings::sendmail},
      {"SERVICE", &Settings::service},     {"NOREQUEST", &Settings::norequest},
      {"FREEFILE", &Settings::freefile},   {"TWITNAME", &Settings::twitname},
      {"TWITAKA", &Settings::twitaka},     {"TWITMAILER", &Settings::twitmailer},
      {"GOODNAME", &Settings::goodname},   {"GOODAKA", &Settings::goodaka},
  };
  std::string long_value(120, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    // The std::string makes the joins below possible, as two plain character pointers cannot be
    // added.
    std::string key = c.keyword;
    ::Run run = run_with_lines(1, {key + " files c:\\files\\all.lst", key + " second",
                                 key + " " + long_value});
    // The member access c.field binds tighter than the .* operator, so this reads the list that
    // the case points to, without parentheses.
    const auto& list = run.settings.*c.field;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "FILES C:\\FILES\\ALL.LST");
    EXPECT_EQ(list[1], "SECOND");
    EXPECT_EQ(list[2], std::string(99, 'X'));
  }
}

// The designator is the text up to the blank, and it applies if it is a lone * or its leading
// number equals the task. So 01 fits task 1, abc counts as 0, and 1* is the number 1 here, not a
// wildcard: it fits task 1 but not task 2.
TEST(ConfigReaderTest, AddressAndLimitDesignators) {
  struct Case {
    std::string designator;
    int32_t task;
    bool applies;
  } cases[] = {
      {"*", 5, true},   {"01", 1, true}, {"1", 2, false}, {"1*", 1, true},
      {"1*", 2, false}, {"abc", 0, true}, {"abc", 1, false}, {"-3", -3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.designator + " task " + std::to_string(c.task));
    ::Run run = run_with_lines(c.task, {"ADDRESS " + c.designator + " 9:99/99",
                                      "ULIMITFILES " + c.designator + " 20"});
    EXPECT_EQ(run.settings.address.size(), c.applies ? 1u : 0u);
    // A line for another task leaves the limit at its default of 10, whereas the address list,
    // which has no default entry, stays empty.
    EXPECT_EQ(run.settings.ulimit.files, c.applies ? 20 : 10);
  }
  // Without a blank the designator is empty (task 0) and the value is whole.
  ::Run zero = run_with_lines(0, {"ADDRESS 2:240/5"});
  ASSERT_EQ(zero.settings.address.size(), 1u);
  EXPECT_EQ(zero.settings.address[0], "2:240/5");
  // Task 1 differs from the 0 that an empty designator stands for, so the same line stores
  // nothing.
  EXPECT_TRUE(run_with_lines(1, {"ADDRESS 2:240/5"}).settings.address.empty());
}

// The order of the lines decides, not how exact the designator is. Task 3 matches both lines and
// ends with 5 or 20, whichever comes last; task 4 matches only the * line and gets 20.
TEST(ConfigReaderTest, LastApplyingLimitLineWins) {
  ::Run task3 = run_with_lines(3, {"ULIMITFILES * 20", "ULIMITFILES 3 5"});
  EXPECT_EQ(task3.settings.ulimit.files, 5);
  ::Run task4 = run_with_lines(4, {"ULIMITFILES * 20", "ULIMITFILES 3 5"});
  EXPECT_EQ(task4.settings.ulimit.files, 20);
  ::Run reversed = run_with_lines(3, {"ULIMITFILES 3 5", "ULIMITFILES * 20"});
  EXPECT_EQ(reversed.settings.ulimit.files, 20);
}

// The twelve values differ, so a key that filled a neighbour's field would show. The GOODLIMIT
// keys have no designator, so their first number is already the limit, and 12x is read as 12.
TEST(ConfigReaderTest, EveryLimitKeyFillsItsField) {
  ::Run run = run_with_lines(
      2, {"ULIMITFILES * 1", "ULIMITMINUTEN * 2", "ULIMITKILOBYTE * 3",
          "KLIMITFILES 2 4", "KLIMITMINUTEN 2 5", "KLIMITKILOBYTE 2 6",
          "PLIMITFILES 02 7", "PLIMITMINUTEN * 8", "PLIMITKILOBYTE * 9",
          "GOODLIMITFILES 10", "GOODLIMITMINUTEN  11", "GOODLIMITKILOBYTE 12x"});
  EXPECT_EQ(run.settings.ulimit, (LimitSet{1, 2, 3}));
  EXPECT_EQ(run.settings.klimit, (LimitSet{4, 5, 6}));
  EXPECT_EQ(run.settings.plimit, (LimitSet{7, 8, 9}));
  EXPECT_EQ(run.settings.goodlimit, (LimitSet{10, 11, 12}));
  // An untouched Settings shows the limits that hold when no line applies.
  Settings defaults;
  EXPECT_EQ(defaults.ulimit, (LimitSet{10, 30, 2000}));
  EXPECT_EQ(defaults.goodlimit, (LimitSet{0, 0, 0}));
}

// Time lines treat the designator differently from ADDRESS and the limits: 1* applies to task 9
// here, while there it means task 1 only. The stored text begins at the hour, without the
// designator.
TEST(ConfigReaderTest, TimeTextsAndTheirDesignators) {
  struct Case {
    std::string line;
    int32_t task;
    std::vector<std::string> noreqtime;
  } cases[] = {
      {"NOREQTIME 2 22:00 23:30", 2, {"22:00 23:30"}},
      {"NOREQTIME 2 22:00 23:30", 1, {}},
      {"NOREQTIME * 7:00 8:00", 4, {"7:00 8:00"}},  // one-digit hour: the blank is trimmed
      {"NOREQTIME 1* 22:00 23:59", 9, {"22:00 23:59"}},
      {"NOREQTIME * 2200 2359", 1, {}},  // no ":" stores nothing
      {"noreqtime 01 22:00 23:59", 1, {"22:00 23:59"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ::Run run = run_with_lines(c.task, {c.line});
    EXPECT_EQ(run.settings.noreqtime, c.noreqtime);
  }
  ::Run crazy = run_with_lines(1, {"CRAZYHOUR * 20:00 22:00 * 2 1.5 2"});
  ASSERT_EQ(crazy.settings.crazyhour.size(), 1u);
  // Only the first * is the designator; the later one belongs to the value and is kept with
  // everything behind the times.
  EXPECT_EQ(crazy.settings.crazyhour[0], "20:00 22:00 * 2 1.5 2");
}

// MINSPEED, SYSOP and BBSNAME also fill a macro, so both the setting and the macro have to follow
// the line. Numbers end at the first character that is no digit, as in 35x.
TEST(ConfigReaderTest, NumbersChoicesFlagsAndMacros) {
  ::Run run = run_with_lines(1, {"MINSPEED 9600", "SYSOP Hans M\x81ller", "BBSNAME Box",
                               "FIRSTSEND yes", "MUSIK", "MAXOPENPATTERNS 35x"});
  EXPECT_EQ(run.settings.minspeed, 9600);
  EXPECT_EQ(run.settings.maxopenpatterns, 35);
  // Zero is a value of its own here and does not fall back to the default of 200.
  EXPECT_EQ(run_with_lines(1, {"maxopenpatterns 0"}).settings.maxopenpatterns, 0);
  EXPECT_EQ(macro_value(run.macros, kMinBaud), "9600");
  EXPECT_EQ(macro_value(run.macros, kSysopMacro), "Hans M\x81ller");
  EXPECT_EQ(macro_value(run.macros, kBbsName), "Box");
  EXPECT_TRUE(run.settings.firstsend);
  EXPECT_TRUE(run.settings.musik);

  // The mailer's name is compared whole and in either case: XENIA3 is not taken for XENIA and ends
  // as kPlain. Several names may share one kind, as cantaloup and T-MAIL do with BINKLEY.
  struct Case {
    const char* line;
    MailerKind kind;
  } mailers[] = {
      {"MAILER xenia", MailerKind::kXenia},     {"MAILER BINKLEY", MailerKind::kBinkley},
      {"MAILER cantaloup", MailerKind::kBinkley}, {"MAILER T-MAIL", MailerKind::kBinkley},
      {"MAILER binkd", MailerKind::kBinkd},     {"MAILER XENIA3", MailerKind::kPlain},
  };
  for (const auto& c : mailers) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run_with_lines(1, {c.line}).settings.mailer, c.kind);
  }
  // An unknown name leaves the earlier choice standing instead of resetting it to kPlain.
  EXPECT_EQ(run_with_lines(1, {"MAILER XENIA", "MAILER nonsense"}).settings.mailer,
            MailerKind::kXenia);
}

TEST(ConfigReaderTest, CommentsAndUnknownLinesAreIgnored) {
  ::Run run = run_with_lines(1, {"; PKTPATH C:\\X", "   ", "   ;PKTPATH C:\\Y",
                               "UNKNOWN C:\\Z", "PKTPAT C:\\W"});
  // Even a PKTPATH line without a value would leave a backslash, so an empty path proves that none
  // of these lines was taken, neither the comment behind blanks nor the key that is one letter
  // short.
  EXPECT_EQ(run.settings.pktpath, "");
}

// Settings keep 255 characters of a value, not counting the key, while the sysop macro has a
// shorter limit of its own: of 300 letters the setting holds 255 and the macro 49.
TEST(ConfigReaderTest, OverlongValuesAreCutToTheirFields) {
  ::Run run = run_with_lines(1, {"VNHEADER " + std::string(300, 'a'),
                               "SYSOP " + std::string(300, 'b')});
  EXPECT_EQ(run.settings.vnheader, std::string(255, 'A'));
  EXPECT_EQ(run.settings.sysop, std::string(255, 'b'));
  EXPECT_EQ(macro_value(run.macros, kSysopMacro), std::string(49, 'b'));
}
