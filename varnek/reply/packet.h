// Writer of netmail packets: reply packets and text packets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TextWriter;
struct LocalTime;
struct Run;

// Sets the reply packet path: PKTPATH, a new unique name, ".pkt". The name
// is reserved at once (names held by any entry are drawn again) and the
// packet's temporary opened, so that the path can be listed before the
// packet is written; the name holds no file until the packet is complete,
// and no earlier packet is ever replaced. The first call of a run removes
// what dead runs of the task left in PKTPATH.
void new_packet_path(Run& run);

// Writes the reply packet started by new_packet_path: headers, kludges and
// the template text. When the message does not continue, the refusal
// tearline and the packet end close it and it is put under its name; when
// it continues, it is left open for the reply message to append to. A
// packet that cannot be created or written ends the run
// (FileError::kReplyPacket), as does a missing template (kTemplate).
void write_reply_packet(Run& run, std::string_view template_path,
                        bool message_continues);

// The writer of the reply message: the packet's own descriptor while this
// run writes it; when no packet of the run is open, other, opened for
// appending at the reply packet path. Null when there is none (also after
// the packet is complete).
TextWriter* open_reply_message(Run& run, TextWriter& other);

// Ends a message that goes out whole (a text packet, the reply after its
// footer): the tearline with the version, the NUL that ends the text and the
// two that end the packet. False when out could not take them.
bool write_message_end(TextWriter& out);

// Puts the complete reply packet under its reserved name; a failure ends
// the run (FileError::kReplyPacket). Nothing to do when no packet of the run is open.
void finish_reply_packet(Run& run);

// Writes a new packet under a fresh name holding the text file unchanged,
// with the headers of the reply packet, and sets run.packet.text_packet_path
// once it is complete. A failed write ends the run (FileError::kTextPacket).
void write_text_packet(Run& run, std::string_view subject,
                       std::string_view text_path);

// Our own address for a caller (same zone first, else the first entry),
// without point; sets run.packet.our_point and the FMPT line.
std::string choose_own_address(Run& run, std::string_view caller_address);

// The packet password for the caller's address (with its point), or empty.
std::string look_up_packet_password(Run& run, std::string_view address);

// The 20-byte date field text "05 Mar 26  07:04:09" (19 characters).
std::string packet_date_text(const LocalTime& time);

// The 92 header bytes for the given values (see the packet layout).
struct PacketAddresses {
  int32_t our_zone = 0, our_net = 0, our_node = 0;
  int32_t dest_zone = 0, dest_net = 0, dest_node = 0;
};
std::string build_packet_header(const LocalTime& time,
                                const PacketAddresses& addresses,
                                std::string_view password);
