// Fuzz target: the request list and the index passes over a fuzzed index
// set, with the special names, the response list and the reply.
//
// Input, parts separated by 0x1E bytes: the request list, then the main,
// path and description index of the hard-disk set and of the CD set. Path
// texts and names in the records lose what would lead out of the work
// directory (separators at the start, "/", ":", "."), so that the run only
// ever opens and copies files of its own fixture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/index_records.h"
#include "fuzz/fuzz_support.h"
#include "varnek/config/config_reader.h"
#include "varnek/requests/request_loop.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"

namespace {

constexpr const char* kConfig[] = {
    "LOGFILE VARNEK.LOG",        "PKTPATH PKT",
    "TEMPDIR TMP",               "VNHEADER HEADER.TXT",
    "VNFOOTER FOOTER.TXT",       "VNNOTFOUND NF.TXT",
    "HDMAININDEX HD.IDX",        "HDMAINPATHINDEX HD.PTH",
    "HDMAINDESCINDEX HD.DSC",    "CDMAININDEX CD.IDX",
    "CDMAINPATHINDEX CD.PTH",    "CDMAINDESCINDEX CD.DSC",
    "ADDRESS * 2:240/100",       "PASSWORDFILE NEIN",
    "MAGIC FILES AREA\\FOO.ZIP", "MAGIC ALLES #AREA\\*.* !PW",
    "REQUESTMAIL INFO NEWS.TXT", "NOREQUEST SECRET.ZIP",
    "FREEFILE FILES",            "KLIMITFILES * 20",
    "KLIMITKILOBYTE * 50",       "TEXTFILENOTFOUND Nicht gefunden",
};

void write_fixture() {
  std::filesystem::create_directories("AREA/SUB");
  std::filesystem::create_directories("CDAREA");
  std::filesystem::create_directories("PKT");
  std::filesystem::create_directories("TMP");
  fuzz::write_file("AREA/FOO.ZIP", "foo");
  fuzz::write_file("AREA/BAR.TXT", std::string(3000, 'b'));
  fuzz::write_file("AREA/SECRET.ZIP", "secret");
  fuzz::write_file("AREA/SUB/X.ZIP", "x");
  fuzz::write_file("CDAREA/CD.ZIP", "cd");
  fuzz::write_file("HEADER.TXT", "KOPF @YOURNAME\r\n");
  fuzz::write_file("FOOTER.TXT", "ENDE @ESFILES @NOFILES\r\n");
  fuzz::write_file("NF.TXT", "NICHT DA\r\n");
  fuzz::write_file("NEWS.TXT", "Neues\r\n");
}

// Replaces the bytes that could lead out of the work directory in the
// text field [at, at + width) of every record.
void confine_field(std::string& bytes, std::size_t record, std::size_t at,
                   std::size_t width, bool keep_backslash) {
  for (std::size_t start = 0; start < bytes.size(); start += record) {
    for (std::size_t i = start + at; i < start + at + width && i < bytes.size(); ++i) {
      char& c = bytes[i];
      bool leading = i == start + at;
      if (c == '/' || c == ':' || c == '.' || (c == '\\' && (leading || !keep_backslash))) {
        c = '_';
      }
    }
  }
}

std::vector<std::string_view> split_parts(std::string_view data, std::size_t count) {
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    auto [part, rest] = fuzz::split_at(data, '\x1e');
    parts.push_back(part);
    data = rest;
  }
  parts.push_back(data);
  return parts;
}

void write_index_set(const std::string& set, std::string_view main_bytes,
                     std::string_view path_bytes, std::string_view desc_bytes) {
  std::string main(main_bytes), paths(path_bytes);
  // Names may keep their dots: without a separator they stay in the area.
  for (std::size_t start = 0; start < main.size(); start += kMainRecordSize) {
    for (std::size_t i = start; i < start + kMainNameField && i < main.size(); ++i) {
      if (main[i] == '/' || main[i] == ':' || main[i] == '\\') main[i] = '_';
    }
  }
  confine_field(paths, kPathRecordSize, kPathTextAt, kPathField, true);
  fuzz::write_file(set + ".IDX", main);
  fuzz::write_file(set + ".PTH", paths);
  fuzz::write_file(set + ".DSC", desc_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::vector<std::string_view> parts =
      split_parts(std::string_view(reinterpret_cast<const char*>(data), size), 7);
  write_fixture();
  fuzz::write_file("REQ.TXT", parts[0]);
  write_index_set("HD", parts[1], parts[2], parts[3]);
  write_index_set("CD", parts[4], parts[5], parts[6]);

  Run run;
  run.task = 1;
  for (const char* line : kConfig) handle_config_line(run, line);
  run.settings.firstsend = size % 3 == 0;
  run.session.sysop = "Kurt Anrufer";
  run.session.aka = "2:240/5";
  run.session.baud = size % 5 == 0 ? 0 : 33600;
  run.session.requestlist = "REQ.TXT";
  run.session.responselist = "RSP.LST";
  run.session.remotestatus = size % 2 == 0 ? "PROTECTED" : "UNPROTECTED";
  run.session.systemstatus = "LISTED";
  choose_limits(run);
  process_requests(run);
  close_log(run);
  fuzz::expect_no_open_files("process_requests");
  fuzz::clean_scratch();
  return 0;
}
