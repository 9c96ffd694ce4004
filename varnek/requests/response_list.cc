// The response list: the files the mailer sends for this call, one line each.
#include "varnek/requests/response_list.h"

#include <cstddef>
#include <string>

#include "common/host/path.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr char kMadeForCallMark[] = "^";
constexpr char kBinkdMadeForCallMark[] = "=";
constexpr char kToSendMark[] = "+";
// binkd ends the path of a line at the first white space.
constexpr char kMailerCuts[] = " \t\n\v\f\r";

// The most bytes of response-list lines held before they are written.
constexpr std::size_t kHeldListBytes = 16384;

constexpr char kResponseListWriteError[] =
    "\nErr:     Responselist %s nicht geschrieben !\n";

// The mark in front of a response-list path, by mailer kind.
const char* response_mark(MailerKind mailer, ListedFile kind) {
  if (kind == ListedFile::kMadeForCall) {
    return mailer == MailerKind::kBinkd ? kBinkdMadeForCallMark
                                        : kMadeForCallMark;
  }
  if (mailer == MailerKind::kXenia || mailer == MailerKind::kBinkd) {
    return kToSendMark;
  }
  return "";
}

// The line of a path text for the mailer, which opens the file itself.
std::string listed_line(const Run& run, std::string_view path_text,
                        ListedFile kind) {
  return response_line(run, absolute_path(host_path(path_text)), kind);
}

// A response list that was opened but could not take its line (the disk
// is full) would have the mailer send less than the report says was sent,
// so the run ends. The list stays open into the fatal exit, which counts it.
[[noreturn]] void response_list_write_failed(Run& run) {
  show_error(run, format_text(kResponseListWriteError,
                              std::string(up_to_nul(run.session.responselist)).c_str()));
  write_log(run, LogCode::kCantOpenResponseList, run.session.responselist);
  fatal_exit(run);
}

}  // namespace

bool mailer_reads_whole(const Run& run, std::string_view host_file) {
  if (run.settings.mailer != MailerKind::kBinkd) return true;
  // Every cut is the blank or a control character, which paths rarely
  // hold: they are looked for first (a find_first_of would look up every
  // byte in the set of cuts).
  if (host_file.find(' ') != std::string_view::npos) return false;
  for (std::size_t at = 0; (at = find_control(host_file, at)) != std::string_view::npos; ++at) {
    if (std::string_view(kMailerCuts).find(host_file[at]) != std::string_view::npos) return false;
  }
  return true;
}

std::string name_for_mailer(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    if (std::string_view(kMailerCuts).find(c) != std::string_view::npos) c = '_';
  }
  return safe;
}

std::string response_line(const Run& run, std::string_view host_file,
                          ListedFile kind) {
  const std::string_view mark = response_mark(run.settings.mailer, kind);
  std::string line;
  line.reserve(mark.size() + host_file.size() + 1);
  line += mark;
  line += host_file;
  line += '\n';
  return line;
}

bool append_response_line(Run& run, std::string_view path_text,
                          ListedFile kind) {
  return append_response_host_line(run, host_path(path_text), kind);
}

bool append_response_host_line(Run& run, const std::string& host, ListedFile kind) {
  std::string line = response_line(run, absolute_path(host), kind);
  if (run.response_list.is_open()) {
    CountedScope writing(run.response_list.file());
    if (!run.response_list.write(line)) response_list_write_failed(run);
    return true;
  }
  // A list this run did not create (the refusal's) takes its line and is
  // closed again.
  TextWriter list;
  if (!list.open_regular(run.session.responselist, OpenMode::kAppend)) return false;
  if (!list.write(line)) response_list_write_failed(run);
  list.close();
  return true;
}

void create_response_list(Run& run) {
  TextWriter& list = run.response_list;
  if (!list.open_regular(run.session.responselist, OpenMode::kCreate)) {
    write_log(run, LogCode::kCantOpenResponseList, run.session.responselist);
    return;
  }
  // Held for the run: counted by the fatal exit only while a line is written.
  list.file().set_counted(false);
  CountedScope writing(list.file());
  if (!list.write(listed_line(run, run.packet.reply_packet_path,
                              ListedFile::kMadeForCall))) {
    response_list_write_failed(run);
  }
}

void hold_response_lines(Run& run) {
  if (run.response_list.is_open()) run.response_list.file().hold_writes(kHeldListBytes);
}

void write_held_response_lines(Run& run) {
  if (!run.response_list.is_open()) return;
  CountedScope writing(run.response_list.file());
  if (!run.response_list.file().hold_writes(0)) response_list_write_failed(run);
}

bool release_response_list(Run& run) {
  if (!run.response_list.is_open()) return false;
  write_held_response_lines(run);
  run.response_list.close();
  return true;
}

void reopen_response_list(Run& run) {
  TextWriter& list = run.response_list;
  if (list.open_regular(run.session.responselist, OpenMode::kAppend)) {
    list.file().set_counted(false);
  }
}
