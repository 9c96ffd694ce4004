// The 92-byte packet and message header: named offsets and the one codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "varnek/records/packet_context.h"
#include "varnek/reply/packet.h"

// Offsets of the fields (type 2 packet header with the type 2+ fields,
// followed by the fixed part of the packed message header).
namespace packet_offset {
inline constexpr std::size_t kOrigNode = 0;
inline constexpr std::size_t kDestNode = 2;
inline constexpr std::size_t kYear = 4;
inline constexpr std::size_t kMonth = 6;
inline constexpr std::size_t kDay = 8;
inline constexpr std::size_t kHour = 10;
inline constexpr std::size_t kMinute = 12;
inline constexpr std::size_t kSecond = 14;
inline constexpr std::size_t kBaud = 16;
inline constexpr std::size_t kPacketType = 18;
inline constexpr std::size_t kOrigNet = 20;
inline constexpr std::size_t kDestNet = 22;
inline constexpr std::size_t kProductLow = 24;
inline constexpr std::size_t kMajorRevision = 25;
inline constexpr std::size_t kPassword = 26;
inline constexpr std::size_t kOrigZone = 34;
inline constexpr std::size_t kDestZone = 36;
inline constexpr std::size_t kAuxNet = 38;
inline constexpr std::size_t kCapabilitySwapped = 40;
inline constexpr std::size_t kProductHigh = 42;
inline constexpr std::size_t kMinorRevision = 43;
inline constexpr std::size_t kCapability = 44;
inline constexpr std::size_t kOrigZone2 = 46;
inline constexpr std::size_t kDestZone2 = 48;
inline constexpr std::size_t kOrigPoint = 50;
inline constexpr std::size_t kDestPoint = 52;
inline constexpr std::size_t kProductData = 54;
inline constexpr std::size_t kMessageType = 58;
inline constexpr std::size_t kMsgOrigNode = 60;
inline constexpr std::size_t kMsgDestNode = 62;
inline constexpr std::size_t kMsgOrigNet = 64;
inline constexpr std::size_t kMsgDestNet = 66;
inline constexpr std::size_t kAttribute = 68;
inline constexpr std::size_t kCost = 70;
inline constexpr std::size_t kDateTime = 72;
}  // namespace packet_offset

inline constexpr std::size_t kPacketPasswordWidth = 8;
inline constexpr std::size_t kPacketDateWidth = 20;  // 19 characters and NUL

// Stores the low 16 bits of value little-endian at offset.
void put_u16(std::string& bytes, std::size_t offset, int32_t value);

// The 16-bit little-endian value at offset (0 when it lies outside).
uint16_t get_u16(std::string_view bytes, std::size_t offset);

// The 8 bytes of the password field: eight zero bytes without a password,
// else eight blanks overwritten by the password (cut to 8) and its NUL.
std::string packet_password_field(std::string_view password);
