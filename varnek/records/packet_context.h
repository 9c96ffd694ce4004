// The packets of a run: each one while it is written, and what the reply
// packet leaves for the packets written after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/host/text_file.h"

// A packet being written. Its final ".pkt" name is held by a symbolic link
// that points nowhere (so a mailer given the name finds no file there), and
// its bytes go to a temporary that only this process writes; the temporary
// is renamed onto the link when the packet is complete.
struct PacketFile {
  TextWriter out;          // the temporary, open until the packet is complete
  std::string final_host;  // the reserved name
  std::string temp_host;   // the temporary
  std::string owner;       // what the reservation link points to
  bool in_progress() const { return !temp_host.empty(); }
};

inline constexpr std::size_t kPacketHeaderSize = 92;

struct PacketContext {
  std::string header;        // the 92 bytes of packet and message header
  std::string to_name;       // caller's sysop
  std::string from_name;     // our sysop
  std::string topt_line;     // "\x01TOPT n\r" or empty
  std::string fmpt_line;     // "\x01FMPT n\r" or empty
  std::string intl_line;     // "\x01INTL ...\r"
  std::string msgid_prefix;  // "\x01MSGID: " + our address + " "
  std::string chrs_line;     // "\x01CHRS: value\r" or empty
  int32_t our_point = 0;
  bool written = false;      // a reply packet exists in this run

  std::string unique_name;        // the name drawn last
  int32_t digits_drawn = 0;       // counter of all random digits so far
  std::string reply_packet_path;  // PKTPATH + name + ".pkt"
  std::string text_packet_path;   // the text packet written last
  // The reply packet of this run while it is written: every addition to
  // the message goes through its one descriptor.
  PacketFile reply;
  PacketFile text;                // the text packet while it is written
  bool reply_finished = false;    // the reply packet is complete
  bool stale_files_removed = false;  // PKTPATH was cleared of dead runs' files
};
