// Writer of netmail packets: reply packets and text packets.
#include "varnek/reply/packet.h"

#include "common/host/clock.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "common/version.h"
#include "varnek/records/macro_table.h"
#include "varnek/reply/expansion.h"
#include "varnek/reply/packet_address.h"
#include "varnek/reply/packet_file.h"
#include "varnek/reply/packet_header.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr std::size_t kMaxPacketName = 35;     // to and from names
constexpr std::size_t kMaxPacketSubject = 71;  // subject of a message
constexpr std::size_t kMaxTextFileLine = 1023;
constexpr std::size_t kCopyBatch = 16 * 1024;  // bytes of a text file per write

constexpr char kNoOwnAddress[] = "0:0/0";
constexpr char kRefusalTearline[] = "\n--- Varnek/2\r\n";
// The NUL that ends the message text and the two that end the packet.
constexpr char kPacketEnd[] = {'\0', '\0', '\0'};

std::string with_nul(std::string_view text) { return std::string(text) + '\0'; }

std::string cut_copy(std::string text, std::size_t width) {
  cut_to(text, width);
  return text;
}

// A write to a packet that failed leaves a packet that must not be passed
// on as done: the run ends.
[[noreturn]] void packet_write_failed(Run& run, FileError error,
                                      const std::string& path) {
  report_file_error(run, error, path);
  fatal_exit(run);
}

// The header, the names and subject, and the kludge lines, as raw bytes.
std::string packet_head(const PacketContext& packet, std::string_view subject) {
  std::string head = packet.header;
  head += with_nul(packet.to_name);
  head += with_nul(packet.from_name);
  head += with_nul(cut_copy(std::string(subject), kMaxPacketSubject));
  head += packet.topt_line;
  head += packet.fmpt_line;
  head += packet.intl_line;
  head += packet.msgid_prefix + packet.unique_name + "\r";
  head += "\x01" "PID: " + varnek_pid_text() + "\r";
  head += packet.chrs_line;
  return head;
}

// Splits the point off the caller's address for good and returns the TOPT
// line (empty for no point or point 0). The point is written as it stood.
std::string split_caller_point(SessionInfo& session) {
  std::size_t dot = session.aka.find('.');
  if (dot == std::string::npos) return {};
  std::string point = session.aka.substr(dot + 1);
  session.aka.resize(dot);
  session.caller_point = read_decimal(point);
  if (session.caller_point == 0) return {};
  return "\x01" "TOPT " + point + "\r";
}

// Everything the packet needs before it is created: the password, both
// addresses, the log line of our address, the header and the macros.
void prepare_reply_context(Run& run, const LocalTime& now) {
  PacketContext& packet = run.packet;
  std::string password = look_up_packet_password(run, run.session.aka);
  std::string ours = choose_own_address(run, run.session.aka);
  set_macro_value(run.macros, kMyAka, ours);
  // Without an own address for the task the reply is sent from 0:0/0.
  run.our_address = ours.empty() ? kNoOwnAddress : ours;
  write_log(run, LogCode::kOurAka, "");
  packet.topt_line = split_caller_point(run.session);
  FtnNumbers from = split_ftn_address(run.our_address);
  FtnNumbers to = split_ftn_address(run.session.aka);
  PacketAddresses addresses{from.zone, from.net, from.node,
                            to.zone,   to.net,   to.node};
  packet.header = build_packet_header(now, addresses, password);
  packet.to_name = cut_copy(run.session.sysop, kMaxPacketName);
  packet.from_name = cut_copy(run.settings.sysop, kMaxPacketName);
  packet.intl_line =
      "\x01" "INTL " + run.session.aka + " " + run.our_address + "\r";
  packet.msgid_prefix = "\x01" "MSGID: " + run.our_address + " ";
  // Readers that do not assume code page 437 learn it from the kludge.
  if (!run.settings.chrs.empty()) {
    packet.chrs_line = "\x01" "CHRS: " + run.settings.chrs + "\r";
  }
  refresh_macro_values_at(run, now);
  packet.written = true;
}

// The tearline and the packet end after the message text.
bool close_message(TextWriter& out, std::string_view tearline) {
  return out.write(tearline) &&
         out.write_raw(std::string_view(kPacketEnd, sizeof kPacketEnd));
}

bool copy_text_file(TextReader& in, TextWriter& out) {
  // Lines go out together, in writes of up to kCopyBatch bytes, as a
  // template's do.
  std::string line;
  std::string batch;
  while (in.read_piece(line, kMaxTextFileLine)) {
    batch += line;
    if (batch.size() >= kCopyBatch) {
      if (!out.write(batch)) return false;
      batch.clear();
    }
  }
  return batch.empty() || out.write(batch);
}

// The reply packet's head and the template, the packet counted by the
// fatal exit meanwhile (a template that cannot be opened among the causes).
void write_reply_text(Run& run, std::string_view template_path, bool message_continues) {
  const std::string& path = run.packet.reply_packet_path;
  TextWriter& out = run.packet.reply.out;
  CountedScope writing(out.file());
  if (!out.write_raw(packet_head(run.packet, run.settings.textreplysubject))) {
    packet_write_failed(run, FileError::kReplyPacket, path);
  }
  TextReader in;
  if (!in.open(template_path)) fatal_file_error(run, FileError::kTemplate, template_path);
  if (!copy_template(run.macros, in, out)) packet_write_failed(run, FileError::kReplyPacket, path);
  in.close();
  if (message_continues) return;
  if (!close_message(out, kRefusalTearline)) packet_write_failed(run, FileError::kReplyPacket, path);
  finish_reply_packet(run);
}

}  // namespace

void new_packet_path(Run& run) {
  PacketContext& packet = run.packet;
  if (!packet.stale_files_removed) {
    remove_stale_packet_files(run);
    packet.stale_files_removed = true;
  }
  // A packet that cannot be started is reported when it is written.
  std::string path;
  start_packet(run, packet.reply, path);
  // Held for the whole run, the packet is counted by the fatal exit only
  // while an addition is being written.
  packet.reply.out.file().set_counted(false);
  packet.reply_packet_path = path;
  packet.reply_finished = false;
}

void write_reply_packet(Run& run, std::string_view template_path,
                        bool message_continues) {
  prepare_reply_context(run, local_now());
  if (!run.packet.reply.in_progress()) {
    packet_write_failed(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
  write_reply_text(run, template_path, message_continues);
}

TextWriter* open_reply_message(Run& run, TextWriter& other) {
  if (run.packet.reply.in_progress()) return &run.packet.reply.out;
  if (run.packet.reply_finished) return nullptr;
  // No packet of this run is open: the file at the path is appended to.
  return other.open(run.packet.reply_packet_path, OpenMode::kAppend) ? &other : nullptr;
}

bool write_message_end(TextWriter& out) {
  return close_message(out, varnek_tearline());
}

void finish_reply_packet(Run& run) {
  PacketContext& packet = run.packet;
  if (!packet.reply.in_progress()) return;
  if (!finish_packet(packet.reply)) {
    packet_write_failed(run, FileError::kReplyPacket, packet.reply_packet_path);
  }
  packet.reply_finished = true;
}

void write_text_packet(Run& run, std::string_view subject,
                       std::string_view text_path) {
  PacketContext& packet = run.packet;
  // Only after a reply packet; the header keeps its length in any case.
  packet.header.resize(kPacketHeaderSize, '\0');
  std::string path;
  if (!start_packet(run, packet.text, path)) {
    packet_write_failed(run, FileError::kTextPacket, path);
  }
  TextWriter& out = packet.text.out;
  if (!out.write_raw(packet_head(packet, subject))) {
    packet_write_failed(run, FileError::kTextPacket, path);
  }
  TextReader in;
  // The caller has made sure the text file exists; one that cannot be read
  // after all gives a message without text.
  if (in.open(text_path) && !copy_text_file(in, out)) {
    packet_write_failed(run, FileError::kTextPacket, path);
  }
  in.close();
  if (!write_message_end(out) || !finish_packet(packet.text)) {
    packet_write_failed(run, FileError::kTextPacket, path);
  }
  packet.text_packet_path = path;
}
