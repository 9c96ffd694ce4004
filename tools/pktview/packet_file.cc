// Decodes FidoNet type 2 packets (with the type 2+ header fields) for display.
#include "tools/pktview/packet_file.h"

#include "common/little_endian.h"

namespace {

// Packet header offsets.
constexpr std::size_t kOrigNode = 0;
constexpr std::size_t kDestNode = 2;
constexpr std::size_t kYear = 4;
constexpr std::size_t kMonth = 6;
constexpr std::size_t kDay = 8;
constexpr std::size_t kHour = 10;
constexpr std::size_t kMinute = 12;
constexpr std::size_t kSecond = 14;
constexpr std::size_t kBaud = 16;
constexpr std::size_t kPacketType = 18;
constexpr std::size_t kOrigNet = 20;
constexpr std::size_t kDestNet = 22;
// The product code is split: this low byte is read from each packet, the high byte at 42 only from
// a 2+ header.
constexpr std::size_t kProductLow = 24;
constexpr std::size_t kRevisionMajor = 25;
constexpr std::size_t kPassword = 26;
constexpr std::size_t kPasswordSize = 8;
constexpr std::size_t kQOrigZone = 34;
constexpr std::size_t kQDestZone = 36;
constexpr std::size_t kAuxNet = 38;
// Stored high byte first, unlike the words read through u16_at, so decode_header puts it together
// by hand.
constexpr std::size_t kCapabilitySwapped = 40;
constexpr std::size_t kProductHigh = 42;
constexpr std::size_t kRevisionMinor = 43;
constexpr std::size_t kCapability = 44;
constexpr std::size_t kOrigZone = 46;
constexpr std::size_t kDestZone = 48;
constexpr std::size_t kOrigPoint = 50;
constexpr std::size_t kDestPoint = 52;

// Packed message offsets, from the start of the message.
constexpr std::size_t kMsgType = 0;
constexpr std::size_t kMsgOrigNode = 2;
constexpr std::size_t kMsgDestNode = 4;
constexpr std::size_t kMsgOrigNet = 6;
constexpr std::size_t kMsgDestNet = 8;
constexpr std::size_t kMsgAttribute = 10;
constexpr std::size_t kMsgCost = 12;
constexpr std::size_t kMsgDate = 14;
// The date field ends the fixed part of a message: 14 + 20 = 34, which is kMessageHeaderSize and
// the start of the first NUL-terminated text.
constexpr std::size_t kMsgDateSize = 20;

// The cast keeps bytes from 0x80 up positive where char is signed. There is no bounds check, so
// callers compare sizes first.
int u8_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

int u16_at(std::string_view bytes, std::size_t at) {
  return load_le16(bytes.data() + at);
}

// The text from at up to the next NUL; at moves past the NUL. False when the
// file ends first. Overlong names are shown as they are, not refused.
bool take_text(std::string_view bytes, std::size_t& at, std::string& text) {
  std::size_t end = bytes.find('\0', at);
  if (end == std::string_view::npos) return false;
  text.assign(bytes.substr(at, end - at));
  // At most bytes.size(), so the unsigned subtraction bytes.size() - at in the callers cannot
  // wrap.
  at = end + 1;
  return true;
}

// Reads without length checks; decode_packet has already made sure of 58 bytes. Values are taken
// as stored, even when they are out of range for a date or time.
void decode_header(std::string_view bytes, PacketHeader& header) {
  header.origin.node = u16_at(bytes, kOrigNode);
  header.destination.node = u16_at(bytes, kDestNode);
  header.year = u16_at(bytes, kYear);
  header.month = u16_at(bytes, kMonth) + 1;
  header.day = u16_at(bytes, kDay);
  header.hour = u16_at(bytes, kHour);
  header.minute = u16_at(bytes, kMinute);
  header.second = u16_at(bytes, kSecond);
  header.baud = u16_at(bytes, kBaud);
  header.origin.net = u16_at(bytes, kOrigNet);
  header.destination.net = u16_at(bytes, kDestNet);
  header.product = u8_at(bytes, kProductLow);
  header.revision_major = u8_at(bytes, kRevisionMajor);
  std::string_view password = bytes.substr(kPassword, kPasswordSize);
  // A password that fills all eight bytes has no NUL; find then gives npos and substr keeps the
  // whole field.
  header.password.assign(password.substr(0, password.find('\0')));
  // These zones stand only for a plain type 2 packet; a 2+ header replaces them below.
  header.origin.zone = u16_at(bytes, kQOrigZone);
  header.destination.zone = u16_at(bytes, kQDestZone);

  // Type 2+ (FSC-0039): the capability word and its byte-swapped copy agree
  // and announce it.
  int capability = u16_at(bytes, kCapability);
  // Capability 0x0001 is stored as 01 00 at offset 44 and as 00 01 at offset 40; both sides then
  // read as 0x0001.
  int swapped = u8_at(bytes, kCapabilitySwapped) << 8 | u8_at(bytes, kCapabilitySwapped + 1);
  // Two zero words also agree, so bit 0 must be set too; otherwise a plain header with zeros here
  // would pass as 2+.
  header.type_2plus = capability == swapped && (capability & 0x0001) != 0;
  if (!header.type_2plus) return;
  header.capability = capability;
  header.product |= u8_at(bytes, kProductHigh) << 8;
  header.revision_minor = u8_at(bytes, kRevisionMinor);
  header.origin.zone = u16_at(bytes, kOrigZone);
  header.destination.zone = u16_at(bytes, kDestZone);
  header.origin.point = u16_at(bytes, kOrigPoint);
  header.destination.point = u16_at(bytes, kDestPoint);
  // A point that sends with net 0xFFFF keeps its boss's net in the aux field.
  if (header.origin.net == 0xFFFF && header.origin.point != 0) {
    header.origin.net = u16_at(bytes, kAuxNet);
  }
}

// Decodes the message at at; false when the file ends inside it.
bool decode_message(std::string_view bytes, std::size_t& at, PackedMessage& message) {
  // Set before the length check, so a message that breaks off still tells where it starts.
  message.offset = at;
  if (bytes.size() - at < kMessageHeaderSize) return false;
  message.orig_node = u16_at(bytes, at + kMsgOrigNode);
  message.dest_node = u16_at(bytes, at + kMsgDestNode);
  message.orig_net = u16_at(bytes, at + kMsgOrigNet);
  message.dest_net = u16_at(bytes, at + kMsgDestNet);
  message.attribute = u16_at(bytes, at + kMsgAttribute);
  message.cost = u16_at(bytes, at + kMsgCost);
  std::string_view date = bytes.substr(at + kMsgDate, kMsgDateSize);
  message.date.assign(date.substr(0, date.find('\0')));
  at += kMessageHeaderSize;
  // The texts lie in this order, and && stops at the first one without a NUL; that one and those
  // after it stay empty.
  return take_text(bytes, at, message.to) && take_text(bytes, at, message.from) &&
         take_text(bytes, at, message.subject) && take_text(bytes, at, message.text);
}

}  // namespace

bool decode_packet(std::string_view bytes, PacketFile& packet) {
  // Clears what an earlier call left; decode_header also relies on it for the 2+ fields it skips
  // in a plain packet.
  packet = PacketFile{};
  if (bytes.size() < kPacketHeaderSize || u16_at(bytes, kPacketType) != 2) return false;
  decode_header(bytes, packet.header);

  std::size_t at = kPacketHeaderSize;
  for (;;) {
    // Taken before the type word is read, so for kComplete and kGarbage it is the position of that
    // word.
    packet.end_offset = at;
    // A file that stops right after its last message, without the two zero bytes, also ends here.
    if (bytes.size() - at < 2) {
      packet.end = PacketEnd::kTruncated;
      return true;
    }
    int type = u16_at(bytes, at + kMsgType);
    if (type == 0) {
      packet.end = PacketEnd::kComplete;
      return true;
    }
    if (type != 2) {
      packet.end = PacketEnd::kGarbage;
      packet.bad_type = type;
      return true;
    }
    PackedMessage message;
    if (!decode_message(bytes, at, message)) {
      packet.end = PacketEnd::kTruncated;
      // The broken message is kept with the fields read so far, so it counts in messages and
      // appears in the listing.
      packet.messages.push_back(std::move(message));
      return true;
    }
    packet.messages.push_back(std::move(message));
  }
}
