// Splits a netmail text into kludge and body lines and finds its full addresses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/pktview/packet_file.h"

struct MessageText {
  std::vector<std::string> kludges;  // kludge lines without their 0x01
  std::vector<std::string> body;     // the other lines, without line ends
};

// Lines end at CR; LF bytes are ignored, as FTS-0001 has it. A line that
// begins with 0x01 is a kludge line, wherever it stands.
MessageText split_message_text(std::string_view text);

struct MessageAddresses {
  NodeAddress from;
  NodeAddress to;
};

// The full addresses of a message: net and node from the message header,
// zones from the packet header unless an INTL line gives both addresses,
// and the points of FMPT and TOPT.
MessageAddresses message_addresses(const PackedMessage& message, const MessageText& text,
                                   const PacketHeader& header);

// "zone:net/node", followed by ".point" when the point is not 0.
std::string format_address(const NodeAddress& address);
