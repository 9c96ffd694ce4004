// Tests of the index passes: the limits, the CD pass, and the fast passes against the full loop.
#include "varnek/requests/index_passes.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/index_records.h"
#include "varnek/requests/indexed_send.h"
#include "varnek/requests/pass_files.h"
#include "varnek/requests/request_line.h"
#include "varnek/requests/request_loop.h"
#include "varnek/scan/name_forms.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "tolvik/block_writer.h"
#include "tolvik/name_index_writer.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The kilobyte cases turn on whole division and a limit that must be exceeded: 3999 / 1000 is 3
// and still fits a limit of 3, while 4000 / 1000 is 4 and does not. The file count differs, since
// it includes the file about to go: with 2 sent, 2 + 1 is over 2. The case of 2 files and 9000
// bytes crosses both limits and must report the files, which fixes the order of the checks.
TEST(IndexPassRulesTest, LimitsInOrderOnTheCountersBeforeTheFile) {
  PassLimits limits{2, 3, 60, 100};  // 6000 bytes take 60 seconds
  struct Case {
    int32_t files;
    int64_t bytes;
    RequestOutcome outcome;
  } cases[] = {
      {1, 3999, RequestOutcome::kDone},   {2, 0, RequestOutcome::kMaxFiles},
      {1, 4000, RequestOutcome::kMaxKilo}, {2, 9000, RequestOutcome::kMaxFiles},
      {1, 6099, RequestOutcome::kMaxKilo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Counters counters;
    counters.plain_files_sent = c.files;
    counters.plain_bytes_sent = c.bytes;
    EXPECT_EQ(crossed_limit(counters, limits), c.outcome);
  }
  // The kilobyte limit is raised out of the way so that only time can stop the pass: 6099 / 100 is
  // 60 seconds and fits, 6100 / 100 is 61 and does not.
  limits.kilobytes = 100;
  Counters counters;
  counters.plain_bytes_sent = 6099;
  EXPECT_EQ(crossed_limit(counters, limits), RequestOutcome::kDone);
  counters.plain_bytes_sent = 6100;
  EXPECT_EQ(crossed_limit(counters, limits), RequestOutcome::kMaxMinit);
  limits.rate = 0;  // below 10 baud: no time limit
  EXPECT_EQ(crossed_limit(counters, limits), RequestOutcome::kDone);

  ::Run run;
  run.session.baud = 9;
  // LimitSet holds files, minutes, kilobytes, in another order than PassLimits: the 2 becomes 120
  // seconds and the 7 stays the kilobytes. The rate is baud / 10 in whole numbers, so 9 baud gives
  // 0, which turns the time limit off.
  run.call.limits = LimitSet{4, 2, 7};
  PassLimits made = make_pass_limits(run);
  EXPECT_EQ((std::vector<int64_t>{made.files, made.kilobytes, made.seconds, made.rate}),
            (std::vector<int64_t>{4, 7, 120, 0}));
}

// Without firstsend a single request is enough to need the CD pass, even one already done. With
// it, the need comes from a request still open or from a wildcard, whose outcome does not matter
// unless the pattern was refused beforehand.
TEST(IndexPassRulesTest, CdPassNeededWhenSomethingIsLeft) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, RequestOutcome>> requests;
    bool firstsend;
    bool needed;
  } cases[] = {
      {"no request", {}, false, false},
      {"without firstsend", {{"A", RequestOutcome::kDone}}, false, true},
      {"all done", {{"A", RequestOutcome::kDone}, {"B", RequestOutcome::kNoReq}}, true, false},
      {"one not sent", {{"A", RequestOutcome::kDone}, {"B", RequestOutcome::kNotSend}}, true,
       true},
      {"a wildcard", {{"A*", RequestOutcome::kMaxFiles}}, true, true},
      {"one not newer", {{"A", RequestOutcome::kDone}, {"B", RequestOutcome::kNotNewer}},
       true, true},
      // A pattern refused before the passes is tried in neither.
      {"only a refused pattern", {{"A", RequestOutcome::kDone}, {"*A", RequestOutcome::kMaxOpen}},
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::Run run;
    run.settings.firstsend = c.firstsend;
    for (const auto& [text, outcome] : c.requests) {
      run.tables.requests.push_back(Request{text, text, outcome, "", {}});
    }
    EXPECT_EQ(cd_pass_needed(run), c.needed);
  }
}

// The loop as written: every record against every request in order,
// through matches_name and send_indexed_file, with no shortcut.
void reference_pass(::Run& run, const std::string& main_index) {
  // Bytes per second at ten bits a byte. Below 10 baud this is 0, and the test on rate further
  // down then also keeps the division from dividing by zero.
  const int64_t rate = run.session.baud / 10;
  const int64_t seconds = int64_t{run.call.limits.minutes} * 60;
  MainIndexReader reader;
  if (!reader.open(main_index)) return;
  MainIndexRecord record;
  while (reader.next(record)) {
    // Records form the outer loop and requests the inner one, so files go out in index order, and
    // for one record the earlier request wins. Swapping the loops would change which request a
    // limit falls on.
    for (Request& r : run.tables.requests) {
      // The cut is repeated for every record, and a name with both a blank and a password changes
      // twice: a match_name of "FOO BAR !PW" is "FOO BAR" for the first record and "FOO" from the
      // second on. Moving the cut out of the loop would therefore change the answers. The password
      // stays in report_name until the first hit takes it out.
      if (std::size_t mark = r.match_name.find(" !"); mark != std::string::npos) {
        r.match_name.erase(mark);
      } else if (std::size_t blank = r.match_name.find(' '); blank != std::string::npos) {
        r.match_name.erase(blank);
        // find gives npos when there is no blank, and erase would throw on that position; the min
        // turns it into the end of the string, where erase removes nothing.
        r.report_name.erase(std::min(r.report_name.find(' '), r.report_name.size()));
      }
      const Lines& norequest = run.settings.norequest;
      // The whole cut name is compared, so an entry "*.ZIP" refuses the request "*.ZIP" but not a
      // request for A.ZIP. This comes before the name match: one record in the index is enough to
      // mark the request kNoReq.
      if (std::find(norequest.begin(), norequest.end(), r.match_name) != norequest.end()) {
        r.outcome = RequestOutcome::kNoReq;
        continue;
      }
      bool wildcard = r.match_name.find_first_of("?*") != std::string::npos;
      if (!matches_name(r.match_name, record.name)) continue;
      const Counters& n = run.counters;
      RequestOutcome limit = RequestOutcome::kDone;
      // Limits are looked at only once a record matches, and before firstsend is considered. A
      // plain request that was already served can thus still end with a limit as its outcome when
      // its name turns up again. The size of the next file plays no part, so the byte total may
      // run past its limit by that file.
      if (n.plain_files_sent + 1 > run.call.limits.files) {
        limit = RequestOutcome::kMaxFiles;
      } else if (n.plain_bytes_sent / 1000 > run.call.limits.kilobytes) {
        limit = RequestOutcome::kMaxKilo;
      } else if (rate > 0 && n.plain_bytes_sent / rate > seconds) {
        limit = RequestOutcome::kMaxMinit;
      }
      if (limit != RequestOutcome::kDone) {
        // The cut name replaces report_name, which drops a password not yet taken out. The break
        // leaves the later requests untried on this record only; the next record starts again with
        // the first request.
        r.report_name = r.match_name;
        r.outcome = limit;
        break;
      }
      // Under firstsend a plain name is tried again only while its outcome is kNotSend; wildcards
      // go on collecting files. The skip is a continue, so later requests may still take this
      // record.
      if (run.settings.firstsend && !wildcard && r.outcome != RequestOutcome::kNotSend) {
        continue;
      }
      // Set before the send and replaced below only when the send does not succeed.
      r.outcome = RequestOutcome::kDone;
      if (std::size_t mark = r.report_name.find(" !"); mark != std::string::npos) {
        // mark + 2 steps over the blank and the "!": in "FOO?.ZIP !PW" the mark is 8 and the
        // password starts at 10. It is kept in the request because report_name loses it here, and
        // later matches of the same wildcard need it again.
        r.password = r.report_name.substr(mark + 2, kMaxRequestPassword);
        r.report_name.erase(mark);
      }
      RequestOutcome state = send_indexed_file(run, record, r.password);
      if (state == RequestOutcome::kDone) {
        // Only the file counts are raised here. The byte counts that the limits read are not
        // touched in this loop.
        ++run.counters.files_sent;
        ++run.counters.plain_files_sent;
      } else if (state == RequestOutcome::kNotSend) {
        // Not final: the request stays open for a later record or for the CD pass, even under
        // firstsend.
        r.outcome = RequestOutcome::kNotSend;
      } else {
        // Any other failure is reported as kNoAccess and ends the record for the remaining
        // requests, even when this request is a wildcard.
        r.outcome = state == RequestOutcome::kPassErr ? RequestOutcome::kPassErr
                                                       : RequestOutcome::kNoAccess;
        break;
      }
      // A plain name uses the record up, while a wildcard leaves it to the requests after it. With
      // "A*" and "*.ZIP" in the list, A.ZIP can go out twice.
      if (!wildcard) break;
    }
  }
}

void reference_passes(::Run& run) {
  // send_indexed_file is given no index set, only the run, so the pass has to be set before the
  // loop starts.
  run.pass = IndexSet::kHardDisk;
  reference_pass(run, run.settings.hd.main_index);
  const std::vector<Request>& requests = run.tables.requests;
  bool needed = !run.settings.firstsend;
  for (const Request& r : requests) {
    needed = needed || r.outcome == RequestOutcome::kNotSend ||
             r.report_name.find_first_of("?*") != std::string::npos;
  }
  if (requests.empty() || !needed || !can_open_for_reading(run.settings.cd.main_index)) return;
  run.pass = IndexSet::kCd;
  reference_pass(run, run.settings.cd.main_index);
}

// Random index sets and requests, answered by the index passes and by the
// reference loop into two Runs that differ only in their output files.
class IndexPassesTest : public ::testing::Test {
 public:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite and test name in the path keep tests that run at the same time out of each other's
    // files. The directory itself is made by write_sets.
    dir_ = fs::temp_directory_path() / "varnek_unit" /
           (std::string(info->test_suite_name()) + "_" + info->name());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names with and without 8.3 forms, one with a blank; the last ones
  // only in records, as raw index bytes may hold them.
  const Lines names_ = {"A.ZIP", "B.ZIP", "FOO", "FOO.ZIP", "FOO BAR",
                        "LONGNAME12.ZIP", "C.TXT", "F", "ABCDEFGHIJKLMNOP",
                        "X:A.ZIP", "*.ZIP", ".ZIP", "a.zip", "Q\\F.ZIP",
                        "AB\\C.ZIP", "Z:B.ZIP", "F:FOO.ZIP", "*B.ZIP", "A.B.C",
                        "FOOD.ZIP", "FOX.ZIP", "FOOBARBAZ.ZIP", "F.", "FO", "fo?.zip",
                        "\\FOO", "FOO:", "B*.Z", ".*", "X\\:FO.ZIP", "food.zip",
                        "FOOd1.ZIP", "FOOX.ZIP", "FO O.ZIP"};
  // The first nine of names_, up to "ABCDEFGHIJKLMNOP", may be asked for. A new name that belongs
  // only in records must go behind them.
  const std::size_t requested_names_ = 9;
  const Lines extras_ = {"*.ZIP", "F*", "*.*", "?.ZIP", "FOO?.ZIP !PW", "FOO BAR !PW",
                         "FOO BAR X", "NOPE", "*.ZIP !PW", "B.ZIP !XX", "A*", "??", ".*", "A*.*", "A.Z?P",
                         "FO?.ZIP", "F?O.*", "?O*", "*", "FOO*.ZIP", "B*", "*B*", ".Z*", "A?",
                         "F.*", "FOOBARBAZ*", "Z*", "C*.TXT", "FOOD*.* !PW", "F?X.ZIP", "FOO* X",
                         "food*.zip", "FOOX.ZIP", "FO O*", "FOOD1.ZIP"};

  void write_sets(std::mt19937& random) {
    // Seeds share one directory, so whatever the seed before left, its output included, must go
    // first.
    fs::remove_all(dir_);
    for (const char* area : {"A1", "A2", "A3"}) fs::create_directories(dir_ / area);
    fs::create_directories(dir_ / "TMP");
    std::string text = dir_.string() + "/";
    for (const char* set : {"HD", "CD"}) {
      HostFile main, paths, descs;
      main.open(text + set + ".IDX", OpenMode::kCreate);
      paths.open(text + set + ".PTH", OpenMode::kCreate);
      descs.open(text + set + ".DSC", OpenMode::kCreate);
      IndexSetWriter writer;
      writer.append_path(paths, {text + "A1\\", "", 1});
      writer.append_path(paths, {text + "A2\\", " PW ", 1});
      writer.append_path(paths, {text + "A3\\", "", 3});
      // 0 to 15 records, so an empty index occurs too.
      int records = static_cast<int>(random() % 16);
      for (int n = 1; n <= records; ++n) {
        const std::string& name = names_[random() % names_.size()];
        int32_t area = static_cast<int32_t>(random() % 4) + 1;  // 4 lies outside
        // With at most 15 descriptions written, 99 points past the end of the description index.
        int32_t desc = random() % 10 == 0 ? 99 : n;
        uint16_t on_cd = std::string(set) == "CD" ? 1 : 0;
        writer.append_main(main, {name, area, desc, on_cd});
        writer.append_desc(descs, {"Beschreibung " + name});
        // About a quarter of the records in a real area get no file from this step, so that sends
        // of missing files are covered. The files that are written hold 0, 700 or 1400 bytes.
        if (area < 4 && random() % 4 != 0) {
          std::ofstream(dir_ / ("A" + std::to_string(area)) / name, std::ios::binary)
              << std::string(random() % 3 * 700, 'x');
        }
      }
    }
  }

  // Index sets of a little over two read blocks each: names that meet no
  // request (two random letters, then digits), now and then a name the
  // requests look for, with "\" or ":" before it, or a short one.
  void write_large_sets(std::mt19937& random) {
    // Supplies the areas, path indexes and description indexes; below, only the two main indexes
    // are written anew.
    write_sets(random);
    const Lines rare = {"QA1.ZIP", "QXB", "QC1.ZIP", "FOO1.ZIP", "AB.ZIP", "A.ZIP",
                        "B.ZIP", "ZQ.ZIP", "X\\QA2.ZIP", "Y:QC1.ZIP", ":QD1.Z", "Q\\.ZIP",
                        "Q", "", "QD.", "*", ".ZIP", "qa3.zip", "QA:", "A\\B\\C.ZIP"};
    // Two full read blocks and 0 to 199 records more, so that names can fall on either side of a
    // block's end.
    const int32_t records =
        static_cast<int32_t>(2 * (kMainReadBlock / kMainRecordSize) + random() % 200);
    std::string text = dir_.string() + "/";
    for (const char* set : {"HD", "CD"}) {
      HostFile main;
      main.open(text + set + ".IDX", OpenMode::kCreate);
      IndexSetWriter writer;
      uint16_t on_cd = std::string(set) == "CD" ? 1 : 0;
      for (int32_t n = 1; n <= records; ++n) {
        std::string name;
        if (random() % 200 == 0) {
          name = rare[random() % rare.size()];
        } else {
          // The braces make a string of two characters, drawn from left to right, so a seed gives
          // the same name everywhere. A result such as "QA417.ZIP" is possible, so a pattern like
          // "QA*.ZIP" may meet some of these too.
          name = {static_cast<char>('A' + random() % 26), static_cast<char>('A' + random() % 26)};
          name += std::to_string(random() % 100000) + ".ZIP";
        }
        int32_t area = static_cast<int32_t>(random() % 3) + 1;
        writer.append_main(main, {name, area, n % 3 + 1, on_cd});
        // Area 3 gets no files here. The length test keeps out the empty name, which would name
        // the directory itself, along with "Q" and "*".
        if (area < 3 && random() % 2 == 0 && name.size() > 1) {
          std::ofstream(dir_ / ("A" + std::to_string(area)) / name, std::ios::binary)
              << std::string(random() % 3 * 700, 'x');
        }
      }
    }
  }

  // A ::Run of the scenario writing into its own subdirectory.
  void prepare(::Run& run, const ::Run& model, const std::string& sub) {
    // Counters are not copied, so both runs start from fresh ones. The output paths must be set
    // after the session is copied, or the model's responselist would overwrite the new one.
    fs::create_directories(dir_ / sub);
    run.settings = model.settings;
    run.session = model.session;
    run.call = model.call;
    run.tables = model.tables;
    std::string out = (dir_ / sub).string() + "/";
    run.session.responselist = out + "resp.lst";
    run.packet.reply_packet_path = out + "reply.pkt";
    open_log(run, out + "varnek.log");
  }

  ::Run scenario(std::mt19937& random) {
    ::Run model;
    std::string text = dir_.string() + "/";
    Settings& s = model.settings;
    s.hd.main_index = text + "HD.IDX";
    s.hd.path_index = text + "HD.PTH";
    s.hd.desc_index = text + "HD.DSC";
    // A third of the scenarios have no CD set, so the CD pass has nothing to open.
    if (random() % 3 != 0) {
      s.cd.main_index = text + "CD.IDX";
      s.cd.path_index = text + "CD.PTH";
      s.cd.desc_index = text + "CD.DSC";
    }
    if (random() % 2 == 0) s.tempdir = text + "TMP";
    s.firstsend = random() % 2 == 0;
    for (const char* name : {"FOO", "B.ZIP", "*.ZIP", "NOPE"}) {
      if (random() % 4 == 0) s.norequest.push_back(name);
    }
    // The values are small enough for files of 700 and 1400 bytes to reach them. At 300 baud the
    // rate is 30, so 2100 bytes take 70 seconds and cross a limit of one minute; 5 baud has no
    // time limit at all.
    const int32_t files[] = {0, 1, 2, 3, 100};
    const int32_t kilobytes[] = {0, 1, 2000};
    const int32_t minutes[] = {0, 1, 30};
    const int32_t bauds[] = {5, 300, 28800};
    model.call.limits = {files[random() % 5], minutes[random() % 3], kilobytes[random() % 3]};
    model.call.access_level = static_cast<int32_t>(random() % 3) + 1;
    model.session.baud = bauds[random() % 3];
    int count = static_cast<int>(random() % 7);
    for (int i = 0; i < count; ++i) {
      bool extra = random() % 2 == 0;
      std::string line = extra ? extras_[random() % extras_.size()]
                               : names_[random() % requested_names_];
      model.tables.accepted_lines.push_back(line);
    }
    build_distinct_requests(model);
    // A request a special name served keeps its marker.
    if (!model.tables.requests.empty() && random() % 5 == 0) {
      model.tables.requests[0].match_name = kServedMarker;
      model.tables.requests[0].outcome = RequestOutcome::kDone;
    }
    return model;
  }

  fs::path dir_;
};

// The log with the date and time of every line blanked out.
std::string mask_text(std::string log) {
  constexpr std::size_t kStampFrom = 2;
  constexpr std::size_t kStampLength = 17;  // "DD.MM.YY HH:MM:SS"
  for (std::size_t line = 0; line < log.size();) {
    // Lines that begin with '\r' carry no stamp and stay as they are. The length test counts the
    // rest of the log, not of the line, so it relies on other lines being at least 19 characters
    // long. The replacement has the same length, which keeps the later positions valid.
    if (log.size() - line > kStampFrom + kStampLength && log[line] != '\r') {
      log.replace(line + kStampFrom, kStampLength, kStampLength, '#');
    }
    std::size_t end = log.find('\n', line);
    if (end == std::string::npos) break;
    line = end + 1;
  }
  return log;
}

// Puts the requests and counters into one text, so that a mismatch shows the whole state of both
// runs instead of a single field.
std::string describe(const ::Run& run) {
  std::string text;
  for (const Request& r : run.tables.requests) {
    text += r.report_name + "|" + r.match_name + "|" + std::to_string(static_cast<int>(r.outcome)) +
            "|" + r.password + "\n";
  }
  const Counters& n = run.counters;
  text += std::to_string(n.files_sent) + " " + std::to_string(n.plain_files_sent) + " " +
          std::to_string(n.plain_bytes_sent) + " " + std::to_string(n.total_bytes_sent);
  return text;
}

// Answers the scenario by the index passes and by the reference loop and
// compares everything they leave.
void expect_same_as_the_full_loop(IndexPassesTest& test, const ::Run& model,
                                  const fs::path& dir) {
  ::Run fast, reference;
  test.prepare(fast, model, "fast");
  test.prepare(reference, model, "reference");

  testing::internal::CaptureStdout();
  MainIndexReader hd_index;
  ASSERT_TRUE(hd_index.open(fast.settings.hd.main_index));
  run_index_passes(fast, hd_index);
  std::string fast_console = testing::internal::GetCapturedStdout();
  // Each run stages into a directory of its own process below TEMPDIR: the
  // fast run's is moved aside, so that the reference run makes the same.
  if (fs::exists(dir / "TMP")) {
    // rename cannot replace a directory that still holds files, so an older TMP.fast has to go
    // first. TMP is then made again because the settings of the reference run still name it.
    fs::remove_all(dir / "TMP.fast");
    fs::rename(dir / "TMP", dir / "TMP.fast");
    fs::create_directories(dir / "TMP");
  }
  testing::internal::CaptureStdout();
  reference_passes(reference);
  // The reference sends through send_indexed_file, which holds the pass's
  // index files until they are closed for it.
  close_pass_index_files(reference);
  std::string reference_console = testing::internal::GetCapturedStdout();
  // The logs are closed before they are read back, so that their last lines are in the files.
  close_log(fast);
  close_log(reference);

  // Fatal, since runs that differ here would only fail again in the files below. It ends this
  // function but not the caller's loop, so the next seed is still tried.
  ASSERT_EQ(describe(fast), describe(reference));
  EXPECT_EQ(fast_console, reference_console);
  for (const char* file : {"resp.lst", "reply.pkt"}) {
    EXPECT_EQ(read_bytes(dir / "fast" / file), read_bytes(dir / "reference" / file)) << file;
  }
  EXPECT_EQ(mask_text(read_bytes(dir / "fast" / "varnek.log")),
            mask_text(read_bytes(dir / "reference" / "varnek.log")));
  // Neither run may leave a file open; hd_index is still in scope at this point.
  EXPECT_EQ(open_file_count(), 0);
}

TEST_F(IndexPassesTest, SameOutcomesSendsAndLinesAsTheFullLoop) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // The sets and the scenario draw from one generator, so their order is part of what a seed
    // means. An added or removed draw turns the later ones into different cases.
    write_sets(random);
    expect_same_as_the_full_loop(*this, scenario(random), dir_);
  }
}

// Indexes of several read blocks, mostly of names that meet no request,
// with names holding "\" or ":" and short names scattered among them.
TEST_F(IndexPassesTest, LargeIndexesGiveTheSameAsTheFullLoop) {
  const Lines requests = {"QA*.ZIP", "Q?B*", "QC1.ZIP", "FOO*.ZIP", "*B.ZIP", "A.ZIP",
                          "B.ZIP", "ZQ*.ZIP", "?.ZIP", "QD?.*", "NOPE", ".Z*"};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    write_large_sets(random);
    ::Run model = scenario(random);
    // The limits, settings and session of the scenario are kept, but its requests are replaced by
    // 1 to 6 from the list above. Clearing the table also drops a served marker that scenario may
    // have placed.
    model.tables.accepted_lines.clear();
    for (int i = static_cast<int>(random() % 6) + 1; i > 0; --i) {
      model.tables.accepted_lines.push_back(requests[random() % requests.size()]);
    }
    model.tables.requests.clear();
    build_distinct_requests(model);
    expect_same_as_the_full_loop(*this, model, dir_);
  }
}

// The name index of a main index file, as tolvik writes it beside the set.
void write_name_index(const std::string& main_path, const std::string& name_path) {
  std::string bytes = read_bytes(main_path);
  NameIndexWriter writer(512);  // runs of 512: the merge is taken too
  writer.set_scratch_directory(fs::path(name_path).parent_path().string());
  // Steps by whole records; a piece at the end shorter than a record is left out.
  for (std::size_t at = 0; at + kMainRecordSize <= bytes.size(); at += kMainRecordSize) {
    writer.add(bytes.data() + at);
  }
  HostFile main;
  FileIdentity identity;
  // The identity comes from the finished main index and goes into the name index, so this must run
  // after the main index has been written for the last time.
  ASSERT_TRUE(main.open(main_path, OpenMode::kRead) && main.identity(identity));
  BlockWriter out;
  ASSERT_TRUE(out.create(name_path));
  ASSERT_TRUE(writer.finish(out, identity));
  // The file is put in place only if closing it succeeded.
  ASSERT_TRUE(out.close() && out.put_in_place());
}

// With name indexes, the records after the first block are those they name:
// patterns with leading characters, plain names, names holding "\" or ":",
// and now and then a pattern that makes the pass read every record.
TEST_F(IndexPassesTest, NameIndexesGiveTheSameAsTheFullLoop) {
  const Lines requests = {"QA*.ZIP", "QC1.ZIP", "FOO*.ZIP", "A.ZIP", "B.ZIP", "ZQ*.ZIP",
                          "QD?.*",   "NOPE",    "QA1.ZIP",  "QA*",   "Q*.*",  "QXB",
                          "QA2.ZIP", "*B.ZIP",  "QC1.ZIP !PW", "QA*.ZIP X"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    write_large_sets(random);
    ::Run model = scenario(random);
    std::string text = dir_.string() + "/";
    write_name_index(text + "HD.IDX", text + "HD.NAM");
    write_name_index(text + "CD.IDX", text + "CD.NAM");
    // Both runs receive these paths through prepare, but reference_pass does not look at them and
    // reads every record, which makes it the measure for the lookups.
    model.settings.hd.name_index = text + "HD.NAM";
    model.settings.cd.name_index = text + "CD.NAM";
    model.tables.accepted_lines.clear();
    for (int i = static_cast<int>(random() % 8) + 1; i > 0; --i) {
      model.tables.accepted_lines.push_back(requests[random() % requests.size()]);
    }
    model.tables.requests.clear();
    build_distinct_requests(model);
    expect_same_as_the_full_loop(*this, model, dir_);
  }
}

}  // namespace
