// Index lookup: sending one indexed file of a pass and its report rows.
#include "varnek/requests/index_lookup.h"

#include <cinttypes>
#include <string>

#include "common/host/console.h"
#include "common/host/files.h"
#include "common/text.h"
#include "varnek/requests/report.h"
#include "varnek/requests/staging.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

// Report rows: a rest longer than this is broken into pieces of at most
// kPieceWidth characters.
constexpr std::size_t kFirstLineWidth = 53;
constexpr std::size_t kPieceWidth = 54;
constexpr char kFirstRowFormat[] = "%-12s %9" PRId64 "  %s\n";
constexpr char kContinuationIndent[] = "                        ";  // 24 blanks

constexpr int kErrPathIndex = 1;
constexpr int kErrDescIndex = 9;
constexpr int kErrReplyPacket = 5;
constexpr int kLogSent = 3;
constexpr int kLogCantOpenResponseList = 25;

// The path and description index of the pass being read.
const std::string& path_index_name(const Run& run) {
  return run.pass == IndexPass::kCd ? run.settings.cdmainpathindex
                                    : run.settings.hdmainpathindex;
}

const std::string& desc_index_name(const Run& run) {
  return run.pass == IndexPass::kCd ? run.settings.cdmaindescindex
                                    : run.settings.hdmaindescindex;
}

// What the path and description index say about one main record.
struct Lookup {
  bool area_read = false;
  PathIndexRecord area;
  HostFile descs;  // the description index, open
};

// Opens both index files of the pass (each missing one is fatal) and reads
// the record's path record; the path index is closed again on return.
void open_index_files(Run& run, const MainIndexRecord& record,
                      Lookup& lookup) {
  HostFile paths;
  const std::string& path_index = path_index_name(run);
  if (!paths.open(path_index, OpenMode::kRead)) {
    fatal_file_error(run, kErrPathIndex, path_index);
  }
  lookup.area_read = read_path_record(paths, record.path_no, lookup.area);
  // The path index stays open until here, so a fatal exit counts it.
  const std::string& desc_index = desc_index_name(run);
  if (!lookup.descs.open(desc_index, OpenMode::kRead)) {
    fatal_file_error(run, kErrDescIndex, desc_index);
  }
}

// Puts the file on the response list: where it is, or as the staged copy
// made for this call.
void list_sent_file(Run& run, const std::string& listed_name, ListedFile kind) {
  if (!append_response_line(run, listed_name, kind)) {
    write_log(run, kLogCantOpenResponseList, run.session.responselist);
  }
}

void write_row(std::string& rows, bool& first_written, std::string_view name,
               int64_t size, std::string_view piece) {
  std::string text(piece);
  if (first_written) {
    rows += kContinuationIndent + text + "\n";
    return;
  }
  rows += format_text(kFirstRowFormat, std::string(name).c_str(), size,
                      text.c_str());
  first_written = true;
}

// How many characters of a rest longer than kFirstLineWidth the next piece
// takes: up to and including a blank, so that the piece ends in one.
std::size_t piece_length(const std::string& rest) {
  if (rest[kPieceWidth - 1] == ' ') return kPieceWidth;
  std::size_t blank = rest.rfind(' ', kPieceWidth - 1);
  // No blank to break at: the piece is the first 54 characters.
  return blank == std::string::npos ? kPieceWidth : blank + 1;
}

}  // namespace

SendState send_indexed_file(Run& run, const MainIndexRecord& record,
                            std::string_view request_password,
                            const UpdateTime& update) {
  console_write(format_text("\nFile     %s", record.name.c_str()));
  Lookup lookup;
  open_index_files(run, record, lookup);
  // A record that points outside its index file names nothing to send.
  if (!lookup.area_read) return SendState::kMissing;
  if (lookup.area.access_level > run.call.access_level) {
    return SendState::kAccessDenied;
  }
  std::string password = lookup.area.password;
  text_trim(password);
  if (!password.empty() && request_password != password) {
    return SendState::kPasswordError;
  }
  DescIndexRecord description;
  if (!read_desc_record(lookup.descs, record.desc_no, description)) {
    return SendState::kMissing;
  }
  std::string full_name = lookup.area.path + record.name;
  HostFile file;
  if (!file.open(full_name, OpenMode::kRead)) {
    report_missing_file(run, full_name);
    return SendState::kMissing;
  }
  // An update request gets the file only when it is later than the
  // caller's copy; a time that cannot be read counts as not later.
  if (update.newer_only && file.modified_time() <= update.since) {
    return SendState::kNotNewer;
  }
  int64_t size = file.size();
  if (size < 0) size = 0;
  file.close();
  // A CD file goes out as a copy on the hard disk; a copy that fails is
  // not sent, like a file missing on disk.
  std::string listed_name = full_name;
  ListedFile kind = ListedFile::kToSend;
  if (record.on_cd == 1 && !run.settings.tempdir.empty()) {
    if (!stage_cd_file(run, full_name, record.name, listed_name)) return SendState::kMissing;
    kind = ListedFile::kMadeForCall;
  }
  run.counters.last_size = size;
  run.counters.plain_bytes_sent += size;
  run.counters.total_bytes_sent += size;
  write_log(run, kLogSent, full_name);
  list_sent_file(run, listed_name, kind);
  lookup.descs.close();
  // A report that lost a row must not go out as if it were complete.
  if (!append_to_reply(run, sent_file_rows(record.name, size, description.text))) {
    fatal_file_error(run, kErrReplyPacket, run.packet.reply_packet_path);
  }
  return SendState::kSent;
}

std::string sent_file_rows(std::string_view name, int64_t size,
                           std::string_view description) {
  std::string rows;
  bool first_written = false;
  std::string rest(description);
  while (rest.size() > kFirstLineWidth) {
    std::size_t length = piece_length(rest);
    write_row(rows, first_written, name, size, std::string_view(rest).substr(0, length));
    rest.erase(0, length);
    text_ltrim(rest);
  }
  text_rtrim(rest);
  if (first_written) {
    if (!rest.empty()) write_row(rows, first_written, name, size, rest);
  } else {
    // A description of at most 53 characters stands on the first line as
    // it was read.
    write_row(rows, first_written, name, size, description);
  }
  return rows;
}
