// Packet files: the final name reserved, the bytes written to a temporary, renamed when complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "varnek/records/packet_context.h"

struct Run;

// Draws names until one is free (a name that any entry holds is skipped),
// reserves PKTPATH, the name and ".pkt", and opens its temporary. path_text
// is the final name as the system writes it (of the last name tried when it
// failed). False when nothing can be made in PKTPATH.
bool start_packet(Run& run, PacketFile& packet, std::string& path_text);

// Renames the complete packet onto its reserved name. False when that
// failed or the name is no longer reserved by this process; the temporary is
// then removed, and no other entry is ever replaced.
bool finish_packet(PacketFile& packet);

// Removes the temporary and the reservation of a packet not finished.
void discard_packet(PacketFile& packet);

// Removes the temporaries and reserved names of the run's packets not
// finished. start_packet hands it to the fatal exit (run.fatal_cleanup), so
// that no listed name holds half a packet.
void discard_unfinished_packets(Run& run);

// Removes the temporaries and reservations in PKTPATH that runs of this
// task left behind and whose process no longer runs.
void remove_stale_packet_files(Run& run);

// The temporary's name for a unique name, task and process:
// "<name>.<task>.<pid>.tmp".
std::string packet_temp_name(std::string_view unique_name, int32_t task, int64_t pid);

// What the reservation link of a task and process points to.
std::string packet_reservation_target(int32_t task, int64_t pid);

// The process that owns a temporary or reservation of the task, from the
// temporary's name or the link's target; 0 when it is none of the task's.
int64_t packet_temp_owner(std::string_view name, int32_t task);
int64_t packet_reservation_owner(std::string_view target, int32_t task);
