// Addresses of a packet: our sender address, the numbers of an address, and
// the packet password file (choose_own_address and look_up_packet_password
// are declared in packet.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "varnek/reply/packet.h"

// The numbers of an address text zone:net/node. The zone is the number
// before ":" (0 without one), the net the number after ":" (or from the
// start), the node the number after "/" (0 without one); each read
// leniently.
struct FtnNumbers {
  int32_t zone = 0;
  int32_t net = 0;
  int32_t node = 0;
};
FtnNumbers split_ftn_address(std::string_view address);

// One line of the packet password file, trimmed and upper-cased by the
// caller: true with its address and password when the line is an entry
// ("PASSWORD address password", or "address password" holding ":" and
// "/"); comments, other lines and an address without a blank after it
// are not entries.
bool read_password_entry(std::string_view line, std::string& address,
                         std::string& password);

// Whether a password line's address stands for the caller's address, both
// upper-cased: equal texts, after ".0" is added to the side without a point
// when the other side holds ".0".
bool password_address_matches(std::string line_address, std::string caller);
