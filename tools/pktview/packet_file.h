// Decodes FidoNet type 2 packets (with the type 2+ header fields) for display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A 4D FidoNet address.
struct NodeAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
};

// The 58-byte packet header.
struct PacketHeader {
  NodeAddress origin;
  NodeAddress destination;
  int year = 0;
  int month = 0;  // 1 to 12 (stored as 0 to 11)
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int baud = 0;
  int product = 0;         // low byte at 24, high byte at 42 (2+)
  int revision_major = 0;
  int revision_minor = 0;  // 2+ only
  int capability = 0;      // 2+ only
  bool type_2plus = false;
  std::string password;    // up to its first NUL, at most 8 bytes
};

// One packed message: its header fields and the text as stored.
struct PackedMessage {
  int orig_node = 0;
  int dest_node = 0;
  int orig_net = 0;
  int dest_net = 0;
  int attribute = 0;
  int cost = 0;
  std::string date;
  std::string to;
  std::string from;
  std::string subject;
  std::string text;        // kludges and body, up to the terminating NUL
  std::size_t offset = 0;  // where the message starts in the file
};

enum class PacketEnd {
  kComplete,   // the two zero bytes after the last message
  kTruncated,  // the file ends inside a message or before the end mark
  kGarbage,    // a message type other than 2 (or 0) was met
};

struct PacketFile {
  PacketHeader header;
  std::vector<PackedMessage> messages;
  PacketEnd end = PacketEnd::kComplete;
  std::size_t end_offset = 0;  // where decoding stopped
  int bad_type = 0;            // the message type met, for kGarbage
};

constexpr std::size_t kPacketHeaderSize = 58;
constexpr std::size_t kMessageHeaderSize = 34;

// Decodes the bytes of a packet file. Returns false when they are no type 2
// packet at all (shorter than a header, or a packet type other than 2); a
// packet that breaks off later is returned with its end marked.
bool decode_packet(std::string_view bytes, PacketFile& packet);
