// Formats a decoded packet as readable text for an operator.
#include "tools/pktview/packet_print.h"

#include <array>
#include <cstdio>

#include "common/host/console.h"
#include "tools/pktview/message_text.h"

namespace {

// Message attribute bits of FTS-0001, lowest bit first.
constexpr std::array<const char*, 16> kAttributeNames = {
    "Pvt", "Crash", "Rcvd", "Sent", "FileAtt", "InTransit", "Orphan", "K/S",
    "Local", "Hold", "Bit10", "FReq", "RRReq", "IsRR", "AuditReq", "FUpd"};

// Pads to nine columns so that the values line up; the longest label, "Password", still gets one
// blank. A longer name would not be cut but would shift its value.
constexpr char kLabelFormat[] = "%-9s";

std::string label(const char* name) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, kLabelFormat, name);
  return buffer;
}

// Header words are at most 0xFFFF, so the result is six characters and fits the buffer with its
// NUL.
std::string hex4(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(value));
  return buffer;
}

// Joins the names of the set bits, lowest first: 0x0101 has bits 0 and 8 set and gives "Pvt
// Local".
std::string attribute_names(int attribute) {
  std::string names;
  for (std::size_t bit = 0; bit < kAttributeNames.size(); ++bit) {
    if ((attribute & (1 << bit)) == 0) continue;
    if (!names.empty()) names += ' ';
    names += kAttributeNames[bit];
  }
  return names.empty() ? "(none)" : names;
}

std::string packet_lines(const PacketHeader& header, Charset charset) {
  char date[48];
  // The header values are unchecked, but none has more than five digits (a stored month of 65535
  // becomes 65536). Six numbers and five separators make 35 characters at most, which fits the
  // buffer.
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", header.year, header.month,
                header.day, header.hour, header.minute, header.second);
  std::string text;
  text += label("Packet") + "from " + format_address(header.origin) + "  to " +
          format_address(header.destination) + "\n";
  text += label("Created") + date + "\n";
  // The password is raw packet bytes, so it goes through shown_text; the quotes make blanks at its
  // end visible.
  text += label("Password") +
          (header.password.empty() ? "(none)" : "\"" + shown_text(header.password, charset) + "\"") +
          "\n";
  text += label("Product") + hex4(header.product) + ", revision " +
          std::to_string(header.revision_major);
  // A plain type 2 header has no minor revision or capability word, so its line stops after the
  // major number.
  if (header.type_2plus) {
    text += "." + std::to_string(header.revision_minor) + ", capability word " +
            hex4(header.capability);
  }
  return text + "\n";
}

std::string message_lines(const PackedMessage& message, const PacketHeader& header,
                          Charset charset) {
  // The split comes first because message_addresses takes the parts as well as the message and the
  // packet header.
  MessageText parts = split_message_text(message.text);
  MessageAddresses addresses = message_addresses(message, parts, header);
  std::string text;
  text += label("From") + shown_text(message.from, charset) + " (" +
          format_address(addresses.from) + ")\n";
  text += label("To") + shown_text(message.to, charset) + " (" + format_address(addresses.to) +
          ")\n";
  text += label("Subject") + shown_text(message.subject, charset) + "\n";
  text += label("Date") + shown_text(message.date, charset) + "\n";
  text += label("Flags") + attribute_names(message.attribute) + "\n";
  // Only the first kludge line carries the label; the empty label pads the others to the same
  // column.
  for (std::size_t i = 0; i < parts.kludges.size(); ++i) {
    // The "^A" is the form that shown_text gives byte 0x01.
    text += label(i == 0 ? "Kludges" : "") + "^A" + shown_text(parts.kludges[i], charset) + "\n";
  }
  text += "\n";
  for (const std::string& line : parts.body) text += shown_text(line, charset) + "\n";
  return text;
}

// Empty for a complete packet, so format_packet can append it without a test.
std::string end_line(const PacketFile& packet) {
  switch (packet.end) {
    case PacketEnd::kComplete:
      return "";
    case PacketEnd::kTruncated:
      return "!! The file ends at offset " + std::to_string(packet.end_offset) +
             " without the packet's end mark.\n";
    case PacketEnd::kGarbage:
      return "!! Message type " + std::to_string(packet.bad_type) + " at offset " +
             std::to_string(packet.end_offset) + "; the rest of the file is not shown.\n";
  }
  // Reached only by a value outside the enumeration; the switch has no default.
  return "";
}

}  // namespace

std::string shown_text(std::string_view cp437, Charset charset) {
  std::string safe;
  for (char c : cp437) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // taken for control bytes.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t') {
      safe += '^';
      // Escape, 0x1B, becomes "^[" because 0x1B + 0x40 is 0x5B. A caret in the text itself is not
      // marked, so the two look alike.
      safe += static_cast<char>(byte + 0x40);
    } else if (byte == 0x7F) {
      safe += "^?";
    } else {
      safe += c;
    }
  }
  // The translation comes last, so it sees no control byte but the tab.
  return charset == Charset::kUtf8 ? cp437_to_utf8(safe) : safe;
}

std::string format_packet(std::string_view file_name, std::size_t file_size,
                          const PacketFile& packet, Charset charset) {
  // The size is only shown, as the caller gives it. The message count includes one that breaks off
  // at the end of the file.
  std::string text = "== " + std::string(file_name) + ": " + std::to_string(file_size) +
                     " bytes, type " + (packet.header.type_2plus ? "2+" : "2") + " packet, " +
                     std::to_string(packet.messages.size()) +
                     (packet.messages.size() == 1 ? " message\n" : " messages\n");
  text += packet_lines(packet.header, charset);
  for (std::size_t i = 0; i < packet.messages.size(); ++i) {
    text += "\n-- Message " + std::to_string(i + 1) + " of " +
            std::to_string(packet.messages.size()) + "\n";
    text += message_lines(packet.messages[i], packet.header, charset);
  }
  return text + end_line(packet);
}
