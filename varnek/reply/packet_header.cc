// The 92-byte packet and message header: named offsets and the one codec.
#include "varnek/reply/packet_header.h"

#include <algorithm>
#include <array>

#include "common/host/clock.h"
#include "common/little_endian.h"
#include "common/text.h"

namespace {

constexpr int kPacketType = 2;
constexpr int kMessageType = 2;
constexpr char kProductCodeLow = '\x1A';
constexpr char kProductCodeHigh = '\x00';
constexpr char kMajorRevision = '\x02';
constexpr char kMinorRevision = '\x5D';
constexpr int kCapabilityWord = 0x0001;
constexpr int kCapabilityWordSwapped = 0x0100;  // bytes 0x00, 0x01
constexpr int kAttributePrivateKillSent = 0x0081;
constexpr int kYearDigits = 100;
constexpr int kMonthsInYear = 12;

// Each with the blanks around the month of the date field.
constexpr std::array<const char*, kMonthsInYear> kMonthTexts = {
    " Jan ", " Feb ", " Mar ", " Apr ", " May ", " Jun ",
    " Jul ", " Aug ", " Sep ", " Oct ", " Nov ", " Dec ",
};

void put_byte(std::string& bytes, std::size_t offset, char value) {
  // A store past the end is dropped instead of growing the string.
  if (offset < bytes.size()) bytes[offset] = value;
}

}  // namespace

void put_u16(std::string& bytes, std::size_t offset, int32_t value) {
  char field[sizeof(uint16_t)];
  store_le16(field, static_cast<uint16_t>(value));
  put_byte(bytes, offset, field[0]);
  put_byte(bytes, offset + 1, field[1]);
}

uint16_t get_u16(std::string_view bytes, std::size_t offset) {
  if (offset + 1 >= bytes.size()) return 0;
  return load_le16(bytes.data() + offset);
}

std::string packet_password_field(std::string_view password) {
  if (password.empty()) return std::string(kPacketPasswordWidth, '\0');
  std::string field(kPacketPasswordWidth, ' ');
  std::string text(password.substr(0, kPacketPasswordWidth));
  // The NUL after the password fits only when it is shorter than the field.
  text += '\0';
  // "ABC" becomes ABC, NUL and four blanks; "ABCDEFGH" with its NUL is 9 long, so the NUL is cut
  // off.
  std::size_t length = std::min(text.size(), kPacketPasswordWidth);
  field.replace(0, length, text, 0, length);
  return field;
}

std::string packet_date_text(const LocalTime& time) {
  // The month picks an entry of kMonthTexts, so 0 is taken as January and 13 as December rather
  // than reading outside the table.
  int month = std::clamp(time.month, 1, kMonthsInYear);
  // Day 5, month 3, year 2024 at 9:07:03 gives "05 Mar 24  09:07:03", 19 characters.
  return format_text("%02d%s%02d  %02d:%02d:%02d", time.day,
                     kMonthTexts[static_cast<std::size_t>(month - 1)],
                     time.year % kYearDigits, time.hour, time.minute, time.second);
}

std::string build_packet_header(const LocalTime& time,
                                const PacketAddresses& addresses,
                                std::string_view password) {
  namespace at = packet_offset;
  std::string header(kPacketHeaderSize, '\0');
  put_u16(header, at::kOrigNode, addresses.our_node);
  put_u16(header, at::kDestNode, addresses.dest_node);
  put_u16(header, at::kYear, time.year);
  put_u16(header, at::kMonth, time.month - 1);  // 0 for January
  put_u16(header, at::kDay, time.day);
  put_u16(header, at::kHour, time.hour);
  put_u16(header, at::kMinute, time.minute);
  put_u16(header, at::kSecond, time.second);
  put_u16(header, at::kBaud, 0);
  put_u16(header, at::kPacketType, kPacketType);
  put_u16(header, at::kOrigNet, addresses.our_net);
  put_u16(header, at::kDestNet, addresses.dest_net);
  put_byte(header, at::kProductLow, kProductCodeLow);
  put_byte(header, at::kMajorRevision, kMajorRevision);
  // The new text must be as long as the span it replaces, or the fields behind it would shift;
  // packet_password_field returns 8 bytes even without a password.
  header.replace(at::kPassword, kPacketPasswordWidth, packet_password_field(password));
  put_u16(header, at::kOrigZone, addresses.our_zone);
  put_u16(header, at::kDestZone, addresses.dest_zone);
  put_u16(header, at::kAuxNet, 0);
  // The same word as at kCapability, in the opposite byte order; the two constants have to change
  // together.
  put_u16(header, at::kCapabilitySwapped, kCapabilityWordSwapped);
  put_byte(header, at::kProductHigh, kProductCodeHigh);
  put_byte(header, at::kMinorRevision, kMinorRevision);
  put_u16(header, at::kCapability, kCapabilityWord);
  // The zones stand in the header twice, and both pairs must carry the same values.
  put_u16(header, at::kOrigZone2, addresses.our_zone);
  put_u16(header, at::kDestZone2, addresses.dest_zone);
  // Points travel in the FMPT and TOPT lines; product data stays zero.
  put_u16(header, at::kOrigPoint, 0);
  put_u16(header, at::kDestPoint, 0);
  // The message part starts here, at offset 58, and repeats the nodes and nets of the packet part.
  put_u16(header, at::kMessageType, kMessageType);
  put_u16(header, at::kMsgOrigNode, addresses.our_node);
  put_u16(header, at::kMsgDestNode, addresses.dest_node);
  put_u16(header, at::kMsgOrigNet, addresses.our_net);
  put_u16(header, at::kMsgDestNet, addresses.dest_net);
  put_u16(header, at::kAttribute, kAttributePrivateKillSent);
  put_u16(header, at::kCost, 0);
  std::string date = packet_date_text(time);
  // Pads the 19 characters with a NUL to 20 and would cut a longer text, so the field ends exactly
  // at byte 92.
  date.resize(kPacketDateWidth, '\0');
  header.replace(at::kDateTime, kPacketDateWidth, date);
  return header;
}
