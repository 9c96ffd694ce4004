// Response list lines and the texts of the report inside the reply.
#include "varnek/requests/report.h"

#include <cstddef>
#include <string>

#include "common/host/console.h"
#include "common/host/path.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "common/version.h"
#include "varnek/reply/expansion.h"
#include "varnek/reply/packet.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr char kBullet = '\xFE';
constexpr char kRule = '\xC4';
constexpr std::size_t kNameRuleWidth = 12;
constexpr std::size_t kSizeRuleWidth = 8;
constexpr std::size_t kInfoRuleWidth = 53;
constexpr std::size_t kReasonRuleWidth = 63;
constexpr char kRuleGap[] = "  ";
constexpr char kPasswordMark[] = " !";

constexpr char kMadeForCallMark[] = "^";
constexpr char kBinkdMadeForCallMark[] = "=";
constexpr char kToSendMark[] = "+";

// The NUL that ends the message text and the two zero bytes that end the
// packet.
constexpr char kPacketEnd[] = {'\0', '\0', '\0'};

constexpr char kResponseListWriteError[] =
    "\nErr:     Responselist %s nicht geschrieben !\n";

std::string rule(std::size_t width) { return std::string(width, kRule); }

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

// The writer of the reply message (other is used for a packet that this
// run does not hold); a packet that cannot be opened ends the run, so that
// a truncated report is never passed on as complete.
TextWriter& open_reply(Run& run, TextWriter& other) {
  TextWriter* packet = open_reply_message(run, other);
  if (packet == nullptr) {
    fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
  return *packet;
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

// Copies a template into the open reply packet. False when the template
// cannot be opened; a packet that cannot take the text ends the run.
bool copy_into_reply(Run& run, TextWriter& packet,
                     const std::string& template_path) {
  TextReader in;
  if (!in.open(template_path)) return false;
  bool written = copy_template(run.macros, in, packet);
  in.close();
  if (!written) {
    fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
  return true;
}

}  // namespace

std::string response_line(const Run& run, std::string_view host_file,
                          ListedFile kind) {
  return response_mark(run.settings.mailer, kind) + std::string(host_file) +
         "\n";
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

bool release_response_list(Run& run) {
  if (!run.response_list.is_open()) return false;
  run.response_list.close();
  return true;
}

void reopen_response_list(Run& run) {
  TextWriter& list = run.response_list;
  if (list.open_regular(run.session.responselist, OpenMode::kAppend)) {
    list.file().set_counted(false);
  }
}

bool append_to_reply(Run& run, std::string_view text) {
  TextWriter other;
  TextWriter* packet = open_reply_message(run, other);
  return packet != nullptr && packet->write(text);
}

std::string request_echo_text(const std::vector<std::string>& lines) {
  std::string text = std::string(1, kBullet) + " Dein Requestauftrag:\n";
  for (const std::string& line : lines) {
    int32_t password = text_pos(line, kPasswordMark);
    text += "\n  -->  ";
    text += password > 0 ? text_left(line, password - 1) : line;
  }
  return text;
}

std::string sent_table_head_text() {
  return "\n\n" + std::string(1, kBullet) +
         " wurde wie folgt ausgefuehrt:\n\n"
         "File-Name     Groesse   File-Info\n" +
         rule(kNameRuleWidth) + kRuleGap + rule(kSizeRuleWidth) + kRuleGap +
         rule(kInfoRuleWidth) + "\n";
}

std::string refusal_section_text(const std::vector<std::string>& refusals,
                                 const std::vector<std::string>& specials) {
  if (refusals.empty() && specials.empty()) return std::string();
  std::string text =
      "\n\n" + std::string(1, kBullet) +
      " Der Request folgender Files konnte nicht durchgefuehrt werden:\n\n"
      "File-Name     Grund\n" +
      rule(kNameRuleWidth) + kRuleGap + rule(kReasonRuleWidth) + "\n";
  for (const std::string& line : refusals) text += line;
  for (const std::string& line : specials) text += line;
  return text;
}

void write_not_found_text(Run& run) {
  const std::string& not_found = run.settings.vnnotfound;
  if (not_found.empty()) return;
  TextWriter other;
  TextWriter& packet = open_reply(run, other);
  CountedScope writing(packet.file());
  if (!copy_into_reply(run, packet, not_found)) {
    report_file_error(run, FileError::kNotFoundText, not_found);
  }
}

void write_footer(Run& run) {
  const std::string& footer = run.settings.vnfooter;
  TextWriter other;
  TextWriter& packet = open_reply(run, other);
  {
    // The packet is counted as open into the fatal exit.
    CountedScope writing(packet.file());
    if (!copy_into_reply(run, packet, footer)) {
      fatal_file_error(run, FileError::kFooter, footer);
    }
    bool written =
        packet.write(varnek_tearline()) &&
        packet.write_raw(std::string_view(kPacketEnd, sizeof kPacketEnd));
    if (!written) {
      fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
    }
  }
  // Complete now: the packet takes its listed name.
  finish_reply_packet(run);
}
