// Placeholder until the packet writer lands.
#include "varnek/reply/packet.h"
#include "common/host/clock.h"
#include "varnek/run/run.h"
std::string make_unique_name(Run&) { return {}; }
void new_packet_path(Run&) {}
void write_reply_packet(Run&, std::string_view, bool) {}
void write_text_packet(Run&, std::string_view, std::string_view) {}
std::string choose_own_address(Run&, std::string_view) { return {}; }
std::string look_up_packet_password(Run&, std::string_view) { return {}; }
std::string packet_date_text(const LocalTime&) { return {}; }
std::string build_packet_header(const LocalTime&, const PacketAddresses&, std::string_view) { return {}; }
