// Packet files: the final name reserved, the bytes written to a temporary, renamed when complete.
#include "varnek/reply/packet_file.h"

#include <cstdint>
#include <vector>

#include "common/host/entries.h"
#include "common/host/path.h"
#include "common/host/process.h"
#include "common/text.h"
#include "varnek/reply/unique_name.h"
#include "varnek/run/run.h"

namespace {

// Writes a packet so that its ".pkt" name holds packet bytes only once they are complete.
// start_packet draws names until a reservation link and a temporary can both be made; the bytes
// then go through out, and finish_packet renames the temporary onto the link, while discard_packet
// removes both. The link's target carries task and process id: finishing and discarding compare it
// before they touch the final name, and remove_stale_packet_files parses it to find what ended
// processes left.
constexpr char kPacketSuffix[] = ".pkt";
constexpr char kTempSuffix[] = ".tmp";
constexpr char kReservationHead[] = "varnek.reserved.";

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "<task>.<pid>" of the given task: the pid, else 0.
int64_t owner_of(std::string_view text, int32_t task) {
  // The dot belongs to the compared head, so task 1 does not match "12.345".
  std::string head = decimal_text(task) + ".";
  if (text.size() <= head.size() || text.substr(0, head.size()) != head) return 0;
  std::string_view digits = text.substr(head.size());
  int64_t pid = 0;
  for (char c : digits) {
    // The bound is checked before the multiplication, so pid * 10 + 9 still fits in int64_t; a
    // longer number counts as no owner.
    if (c < '0' || c > '9' || pid > (INT64_MAX - 9) / 10) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// The host directory of PKTPATH, without a trailing separator.
std::string packet_directory(const Run& run) {
  // An empty directory would turn dir + "/" + name into a path at the root, so the current
  // directory stands in for it.
  if (run.settings.pktpath.empty()) return ".";
  std::string dir = host_path(run.settings.pktpath);
  return dir.empty() ? "." : dir;
}

// Reads the link anew at each call, since another process may have removed or replaced the entry
// after the claim.
bool still_reserved(const PacketFile& packet) {
  std::string target;
  return read_link(packet.final_host, target) && target == packet.owner;
}

// Emptying temp_host ends in_progress(), so a later finish_packet returns false and a later
// discard_packet does nothing.
void clear(PacketFile& packet) {
  packet.out.close();
  packet.final_host.clear();
  packet.temp_host.clear();
  packet.owner.clear();
}

// Reserves one drawn name with its temporary; kTaken when either name is
// held already (nothing is left behind then).
Claim claim_packet_names(PacketFile& packet, const std::string& dir,
                         const std::string& name, int32_t task) {
  int64_t pid = current_process_id();
  std::string final_host = dir + "/" + name + kPacketSuffix;
  std::string owner = packet_reservation_target(task, pid);
  Claim claim = claim_name_by_link(final_host, owner);
  if (claim != Claim::kClaimed) return claim;
  std::string temp_host = dir + "/" + packet_temp_name(name, task, pid);
  claim = create_new_file(packet.out.file(), temp_host);
  if (claim != Claim::kClaimed) {
    remove_entry(final_host);
    return claim;
  }
  // Set only once both names are held; before that a discard has nothing to remove.
  packet.final_host = final_host;
  packet.temp_host = temp_host;
  packet.owner = owner;
  return Claim::kClaimed;
}

}  // namespace

std::string packet_temp_name(std::string_view unique_name, int32_t task, int64_t pid) {
  return std::string(unique_name) + "." + decimal_text(task) + "." +
         std::to_string(pid) + kTempSuffix;
}

std::string packet_reservation_target(int32_t task, int64_t pid) {
  return kReservationHead + decimal_text(task) + "." + std::to_string(pid);
}

int64_t packet_temp_owner(std::string_view name, int32_t task) {
  constexpr std::size_t kSuffixLength = sizeof kTempSuffix - 1;
  // For task 11, "A1234567.11.4242.tmp" has its dot at index 8, and the middle "11.4242" gives
  // 4242. The length is tested first, so that index 8 exists when it is read.
  if (!ends_with(name, kTempSuffix) || name.size() <= kUniqueNameLength + 1 + kSuffixLength ||
      name[kUniqueNameLength] != '.') {
    return 0;
  }
  std::string_view middle = name.substr(kUniqueNameLength + 1);
  return owner_of(middle.substr(0, middle.size() - kSuffixLength), task);
}

int64_t packet_reservation_owner(std::string_view target, int32_t task) {
  std::string_view head = kReservationHead;
  if (target.substr(0, head.size()) != head) return 0;
  return owner_of(target.substr(head.size()), task);
}

bool start_packet(Run& run, PacketFile& packet, std::string& path_text) {
  // From here on a fatal exit must not leave half a packet behind.
  run.fatal_cleanup = discard_unfinished_packets;
  discard_packet(packet);
  const std::string dir = packet_directory(run);
  // No limit on the draws: a name that is taken is passed over as long as
  // free ones can be made.
  for (;;) {
    std::string name = make_unique_name(run);
    path_text = run.settings.pktpath + name + kPacketSuffix;
    switch (claim_packet_names(packet, dir, name, run.task)) {
      case Claim::kClaimed:
        return true;
      case Claim::kFailed:
        return false;
      case Claim::kTaken:
        break;
    }
  }
}

bool finish_packet(PacketFile& packet) {
  if (!packet.in_progress()) return false;
  // Bytes still held must be in the packet before it takes its name.
  bool written = packet.out.file().hold_writes(0);
  packet.out.close();
  // The rename replaces only the link this process made for the name.
  bool done = written && still_reserved(packet) &&
              rename_entry(packet.temp_host, packet.final_host);
  if (!done) remove_entry(packet.temp_host);
  clear(packet);
  return done;
}

void discard_packet(PacketFile& packet) {
  if (!packet.in_progress()) return;
  packet.out.close();
  remove_entry(packet.temp_host);
  // An entry that someone else has put under the name since the claim stays.
  if (still_reserved(packet)) remove_entry(packet.final_host);
  clear(packet);
}

void discard_unfinished_packets(Run& run) {
  discard_packet(run.packet.reply);
  discard_packet(run.packet.text);
}

void remove_stale_packet_files(Run& run) {
  const std::string dir = packet_directory(run);
  std::vector<std::string> names;
  if (!list_entry_names(dir, names)) return;
  for (const std::string& name : names) {
    std::string at = dir + "/" + name;
    int64_t owner = packet_temp_owner(name, run.task);
    std::string target;
    const bool reservation =
        owner == 0 && ends_with(name, kPacketSuffix) && read_link(at, target);
    if (reservation) owner = packet_reservation_owner(target, run.task);
    if (owner == 0 || owner == current_process_id() || process_is_running(owner)) continue;
    // The owner may have put its finished packet in the link's place and
    // ended between the first look and the check: only a link that is
    // still there after its owner ended is stale.
    std::string again;
    if (reservation && !(read_link(at, again) && again == target)) continue;
    remove_entry(at);
  }
}
