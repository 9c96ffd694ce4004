// Index lookup: sending one indexed file of a pass and its report rows.
#include "varnek/requests/index_lookup.h"

#include <string>

#include "common/host/console.h"
#include "common/host/files.h"
#include "common/host/path.h"
#include "common/text.h"
#include "varnek/reply/reply_message.h"
#include "varnek/requests/response_list.h"
#include "varnek/requests/staging.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

// Report rows: a rest longer than this is broken into pieces of at most
// kPieceWidth characters.
constexpr std::size_t kFirstLineWidth = 53;
constexpr std::size_t kPieceWidth = 54;
constexpr char kContinuationIndent[] = "                        ";  // 24 blanks
constexpr std::size_t kNameColumn = 12;
constexpr std::size_t kSizeColumn = 9;


// The path and description index of the pass being read.
const std::string& path_index_name(const Run& run) {
  return run.pass == IndexPass::kCd ? run.settings.cdmainpathindex
                                    : run.settings.hdmainpathindex;
}

const std::string& desc_index_name(const Run& run) {
  return run.pass == IndexPass::kCd ? run.settings.cdmaindescindex
                                    : run.settings.hdmaindescindex;
}

// The pass's index files, opened for it when they were not yet (a caller
// that sends without opening them first).
PassIndexFiles& pass_index_files(Run& run) {
  PassIndexFiles& files = run.pass_files;
  if (!files.opened || files.pass != run.pass) open_pass_index_files(run);
  return files;
}

void forget_area_directory(PassIndexFiles& files) {
  files.area_directory.clear();
  files.area_files_opened = 0;
  files.area_handle.close();
}

// Opens a file of the area as written in its directory (host names it
// there). The files of an area follow each other in a main index: from the
// second one on, the directory is held and the file opened by its name
// in it, without a walk of the directory's path for each.
bool open_in_area(PassIndexFiles& files, const std::string& host, std::string_view name,
                  HostFile& file) {
  // Tried once: a directory that cannot be held leaves the walk per file.
  if (++files.area_files_opened == 2) files.area_handle.open_host(files.area_directory);
  if (files.area_handle.is_open()) {
    return file.open_in(files.area_handle, std::string(name), OpenMode::kRead);
  }
  return file.open_host(host, OpenMode::kRead);
}

// Reads the record's path record through the pass's path index; a path or
// description index that could not be opened for the pass is fatal here,
// in that order. The fatal exit counts the files that were open at this
// point when each send opened the two itself: the path index at
// FileError::kDescIndex, neither at kPathIndex.
bool read_area(Run& run, const MainIndexRecord& record, const PathIndexRecord*& area) {
  PassIndexFiles& files = pass_index_files(run);
  if (!files.paths.is_open()) fatal_file_error(run, FileError::kPathIndex, path_index_name(run));
  bool area_read = true;
  if (record.path_no != files.area_no || files.area_no == 0) {
    char bytes[kPathRecordSize];
    area_read = files.path_blocks.read(files.paths, record.path_no, bytes);
    if (area_read) files.area = decode_path_record(bytes);
    files.area_no = area_read ? record.path_no : 0;
    forget_area_directory(files);
  }
  if (area_read) area = &files.area;
  if (!files.descs.is_open()) {
    files.paths.set_counted(true);
    fatal_file_error(run, FileError::kDescIndex, desc_index_name(run));
  }
  return area_read;
}

// Opens a record's file for reading. Its area's directory is resolved once
// for the pass and the name opened there as written, which is then its
// host path; a name that does not open so, or that is no plain name in a
// directory, is opened by its full name, which resolves it the same way and
// also finds it in another case (host is then left empty). A name of an
// area's directory that is there only in another case is opened under the
// name its directory's listing gives.
bool open_sent_file(Run& run, const std::string& area_path, std::string_view name,
                    const std::string& full_name, HostFile& file, std::string& host) {
  host.clear();
  PassIndexFiles& files = run.pass_files;
  bool in_directory = !area_path.empty() && (area_path.back() == '\\' || area_path.back() == '/');
  bool plain_name = !name.empty() && name.find_first_of("\\/") == std::string_view::npos;
  if (in_directory && plain_name) {
    if (files.area_directory.empty()) files.area_directory = host_path(area_path);
    const std::string& directory = files.area_directory;
    if (!directory.empty()) {
      host = directory;
      if (host.back() != '/') host += '/';
      host += name;
      if (open_in_area(files, host, name, file)) return true;
      // Not there as written: the directory's listing, kept for the run,
      // tells whether it is there in another case, without a second try
      // of the same name.
      std::string resolved = host_path(full_name);
      if (resolved.empty() || resolved == host) {
        host.clear();
        return false;
      }
      host.clear();
      if (!file.open_host(resolved, OpenMode::kRead)) return false;
      host = std::move(resolved);
      return true;
    }
  }
  return file.open(full_name, OpenMode::kRead);
}

// Puts the file on the response list: where it is, or as the staged copy
// made for this call.
// A host path, when given, is the listed file's, resolved already.
void list_sent_file(Run& run, const std::string& listed_name, const std::string& host,
                    ListedFile kind) {
  bool listed = host.empty() ? append_response_line(run, listed_name, kind)
                             : append_response_host_line(run, host, kind);
  if (!listed) {
    write_log(run, LogCode::kCantOpenResponseList, run.session.responselist);
  }
}

// The first row is "%-12s %9d  %s" of name, size and piece (name and piece
// up to a NUL, as "%s" takes them), the others the piece indented.
void write_row(std::string& rows, bool& first_written, std::string_view name,
               int64_t size, std::string_view piece) {
  if (first_written) {
    rows += kContinuationIndent;
    rows += piece;
    rows += '\n';
    return;
  }
  append_left_aligned(rows, name, kNameColumn);
  rows += ' ';
  append_right_aligned(rows, size, kSizeColumn);
  rows += "  ";
  rows += up_to_nul(piece);
  rows += '\n';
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

void open_pass_index_files(Run& run) {
  PassIndexFiles& files = run.pass_files;
  close_pass_index_files(run);
  files.opened = true;
  files.pass = run.pass;
  files.path_blocks.reset();
  files.desc_blocks.reset();
  // Held for the pass, they are not counted by a fatal exit, which counts
  // the files as they stood when each send opened and closed them itself.
  if (files.paths.open(path_index_name(run), OpenMode::kRead)) files.paths.set_counted(false);
  if (files.descs.open(desc_index_name(run), OpenMode::kRead)) files.descs.set_counted(false);
}

void close_pass_index_files(Run& run) {
  PassIndexFiles& files = run.pass_files;
  files.paths.close();
  files.descs.close();
  files.path_blocks.reset();
  files.desc_blocks.reset();
  files.opened = false;
  files.area_no = 0;
  forget_area_directory(files);
}

RequestOutcome send_indexed_file(Run& run, const MainIndexRecord& record,
                            std::string_view request_password,
                            const UpdateTime& update, std::string_view long_name) {
  std::string name = long_name.empty() ? record.name : std::string(long_name);
  console_write("\nFile     ");
  console_write(up_to_nul(name));
  const PathIndexRecord* area = nullptr;
  // A record that points outside its index file names nothing to send.
  if (!read_area(run, record, area)) return RequestOutcome::kNotSend;
  if (area->access_level > run.call.access_level) return RequestOutcome::kNoAccess;
  std::string password = area->password;
  text_trim(password);
  if (!password.empty() && request_password != password) {
    return RequestOutcome::kPassErr;
  }
  char desc_bytes[kDescRecordSize];
  if (!run.pass_files.desc_blocks.read(run.pass_files.descs, record.desc_no, desc_bytes)) {
    return RequestOutcome::kNotSend;
  }
  DescIndexRecord description = decode_desc_record(desc_bytes);
  // A directory too long for the path record stands in the long-name index.
  const std::string* long_path = run.long_names.path_of(record.path_no);
  const std::string& area_path = long_path != nullptr ? *long_path : area->path;
  std::string full_name = area_path + name;
  HostFile file;
  std::string host;
  if (!open_sent_file(run, area_path, name, full_name, file, host)) {
    report_missing_file(run, full_name);
    return RequestOutcome::kNotSend;
  }
  // An update request gets the file only when it is later than the
  // caller's copy; a time that cannot be read counts as not later.
  if (update.newer_only && file.modified_time() <= update.since) {
    return RequestOutcome::kNotNewer;
  }
  int64_t size = file.size();
  if (size < 0) size = 0;
  file.close();
  // A CD file goes out as a copy on the hard disk; a copy that fails is
  // not sent, like a file missing on disk.
  std::string staged_name;
  const std::string* listed_name = &full_name;
  ListedFile kind = ListedFile::kToSend;
  if (record.on_cd == 1 && !run.settings.tempdir.empty()) {
    staged_name = full_name;
    if (!stage_cd_file(run, full_name, name, staged_name)) return RequestOutcome::kNotSend;
    listed_name = &staged_name;
    kind = ListedFile::kMadeForCall;
    host.clear();
  }
  run.counters.last_size = size;
  run.counters.plain_bytes_sent += size;
  run.counters.total_bytes_sent += size;
  write_log(run, LogCode::kSent, full_name);
  list_sent_file(run, *listed_name, host, kind);
  // A report that lost a row must not go out as if it were complete.
  if (!append_to_reply(run, sent_file_rows(name, size, description.text,
                                           long_names_configured(run.settings)))) {
    fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
  return RequestOutcome::kDone;
}

std::string sent_file_rows(std::string_view name, int64_t size,
                           std::string_view description,
                           bool own_line_for_long) {
  std::string rows;
  if (own_line_for_long && name.size() > kNameColumn) {
    // A long name would push the size and description out of their columns.
    rows = std::string(name) + "\n";
    name = {};
  }
  bool first_written = false;
  if (description.size() <= kFirstLineWidth) {
    // A description of at most 53 characters stands on the first line as
    // it was read.
    write_row(rows, first_written, name, size, description);
    return rows;
  }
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
