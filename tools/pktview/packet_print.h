// Formats a decoded packet as readable text for an operator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/pktview/packet_file.h"

enum class Charset {
  kUtf8,   // code page 437 shown as UTF-8
  kCp437,  // bytes as stored
};

// A text from a packet made safe for a terminal: control bytes other than
// the tab are shown as ^X, and the rest is translated to the charset.
std::string shown_text(std::string_view cp437, Charset charset);

// The whole listing of one packet file: header, then each message with its
// addresses, flags, kludge lines and body.
std::string format_packet(std::string_view file_name, std::size_t file_size,
                          const PacketFile& packet, Charset charset);
