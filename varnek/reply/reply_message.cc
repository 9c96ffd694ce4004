// The reply message: every text appended to it after its head, up to its end.
#include "varnek/reply/reply_message.h"

#include <cstddef>
#include <string>

#include "common/host/text_file.h"
#include "varnek/reply/expansion.h"
#include "varnek/reply/packet.h"
#include "varnek/run/fatal.h"
#include "varnek/run/run.h"

namespace {

// The most bytes of the reply message held before they are written.
constexpr std::size_t kHeldReplyBytes = 16384;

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

bool append_to_reply(Run& run, std::string_view text) {
  TextWriter other;
  TextWriter* packet = open_reply_message(run, other);
  return packet != nullptr && packet->write(text);
}

void hold_reply_rows(Run& run) {
  if (run.packet.reply.in_progress()) run.packet.reply.out.file().hold_writes(kHeldReplyBytes);
}

void write_held_reply_rows(Run& run) {
  if (!run.packet.reply.in_progress()) return;
  // A report that lost a row must not go out as if it were complete.
  if (!run.packet.reply.out.file().hold_writes(0)) {
    fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
}

void append_crazy_template(Run& run) {
  TextWriter other;
  TextWriter& packet = open_reply(run, other);
  TextReader crazy;
  if (!crazy.open(run.settings.crazytemplate)) {
    report_file_error(run, FileError::kCrazyTemplate, run.settings.crazytemplate);
    return;
  }
  bool written = copy_template(run.macros, crazy, packet);
  // Closed before a failure is reported: the fatal exit does not count them.
  crazy.close();
  other.close();
  if (!written) {
    fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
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
    if (!write_message_end(packet)) {
      fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
    }
  }
  // Complete now: the packet takes its listed name.
  finish_reply_packet(run);
}
