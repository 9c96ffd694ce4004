// Fuzz target: the packet password file lookup and the choice of our own
// address.
//
// Input: the caller's address, a LF, ADDRESS entries (one per line), a
// 0x1E byte, then the password file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "varnek/reply/packet.h"
#include "varnek/reply/packet_address.h"
#include "common/host/clock.h"
#include "varnek/run/run.h"

namespace {

constexpr char kPasswordFile[] = "passwort.cfg";
constexpr std::size_t kHeaderSize = 92;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto [head, file] = fuzz::split_at(bytes, '\x1e');
  auto [caller, addresses] = fuzz::split_at(head, '\n');
  Run run;
  for (std::string_view line : fuzz::split_lines(addresses)) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    run.settings.address.emplace_back(line);
  }
  run.session.password = "SESSION";
  fuzz::write_file(kPasswordFile, file);
  // Every fourth case uses no password file: the session password holds.
  run.settings.passwordfile = size % 4 == 0 ? "nein" : kPasswordFile;
  std::string password = look_up_packet_password(run, caller);
  if (size % 4 == 0 && password != "SESSION") std::abort();
  std::string own = choose_own_address(run, caller);
  (void)split_ftn_address(own);
  (void)split_ftn_address(caller);
  PacketAddresses numbers;
  FtnNumbers to = split_ftn_address(caller);
  numbers.dest_zone = to.zone;
  numbers.dest_net = to.net;
  numbers.dest_node = to.node;
  LocalTime time{2026, 3, 5, 7, 4, 9, 4};
  if (build_packet_header(time, numbers, password).size() != kHeaderSize) {
    std::abort();
  }
  fuzz::expect_no_open_files("look_up_packet_password");
  fuzz::clean_scratch();
  return 0;
}
