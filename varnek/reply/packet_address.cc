// Addresses of a packet: our sender address, the numbers of an address, and
// the packet password file.
#include "varnek/reply/packet_address.h"

#include "common/host/text_file.h"
#include "common/text.h"
#include "varnek/run/fatal.h"
#include "varnek/run/run.h"

namespace {

// The password file names no width of its own; a longer line is read on
// as a line of its own.
constexpr std::size_t kMaxPasswordFileLine = 255;
constexpr char kNoPasswordFile[] = "NEIN";
constexpr std::string_view kPasswordKeyword = "PASSWORD";
constexpr std::string_view kZeroPoint = ".0";
constexpr char kCommentMark = ';';

// The text up to and including the first ":", empty without one.
std::string zone_part(std::string_view address) {
  // The colon stays in the result, so "2:240/1" gives "2:"; zones are later compared as text, not
  // as numbers.
  std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return {};
  return std::string(address.substr(0, colon + 1));
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

// Hands read_decimal the text from the start of each number and relies on it to stop at the next
// separator: "2:240/5.3" gives zone 2, net 240, node 5. Without a colon the net is read from the
// start; a missing zone or node keeps its initial value.
FtnNumbers split_ftn_address(std::string_view address) {
  FtnNumbers numbers;
  std::size_t colon = address.find(':');
  std::size_t slash = address.find('/');
  if (colon != std::string_view::npos) numbers.zone = read_decimal(address);
  numbers.net = read_decimal(colon == std::string_view::npos
                                 ? address
                                 : address.substr(colon + 1));
  if (slash != std::string_view::npos) {
    numbers.node = read_decimal(address.substr(slash + 1));
  }
  return numbers;
}

std::string choose_own_address(Run& run, std::string_view caller_address) {
  const std::vector<std::string>& own = run.settings.address;
  PacketContext& packet = run.packet;
  // Cleared before any return, so that the point and FMPT line of an earlier call cannot reach
  // this packet.
  packet.our_point = 0;
  packet.fmpt_line.clear();
  if (own.empty()) return {};
  // A caller without a zone gives an empty text here, which matches the first own address that has
  // no zone either.
  std::string caller_zone = zone_part(caller_address);
  std::string chosen = own.front();
  for (const std::string& candidate : own) {
    if (zone_part(candidate) == caller_zone) {
      chosen = candidate;
      break;
    }
  }
  std::size_t dot = chosen.find('.');
  if (dot == std::string::npos) return chosen;
  std::string point = chosen.substr(dot + 1);
  chosen.resize(dot);
  packet.our_point = read_decimal(point);
  // With own addresses "1:10/1" and "2:20/3.4", a caller in zone 2 gets "2:20/3", our_point 4 and
  // the FMPT text "4", copied as configured.
  if (packet.our_point != 0) packet.fmpt_line = "\x01" "FMPT " + point + "\r";
  return chosen;
}

// Takes "PASSWORD 2:240/1 ABC" and "2:240/1 ABC" alike. The keyword is matched in upper case only,
// so the line must come in trimmed and upper-cased; address and password change only when the
// result is true.
bool read_password_entry(std::string_view line, std::string& address,
                         std::string& password) {
  if (line.empty() || line.front() == kCommentMark) return false;
  std::string rest;
  if (line.starts_with(kPasswordKeyword)) {
    rest = line.substr(kPasswordKeyword.size());
    text_ltrim(rest);
  } else if (contains(line, ":") && contains(line, "/")) {
    rest = line;
  } else {
    return false;
  }
  // An address that no blank ends carries no password: the line is skipped.
  std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) return false;
  address = rest.substr(0, blank);
  password = rest.substr(blank + 1);
  text_trim(password);
  return true;
}

// Compares as text after adding ".0" to the side that has no point when the other has one, so
// "2:240/1" equals "2:240/1.0". The parameters are copies, so the caller's strings stay unpadded.
bool password_address_matches(std::string line_address, std::string caller) {
  if (contains(line_address, kZeroPoint) && !contains(caller, ".")) {
    caller += kZeroPoint;
  }
  if (contains(caller, kZeroPoint) && !contains(line_address, ".")) {
    line_address += kZeroPoint;
  }
  return line_address == caller;
}

std::string look_up_packet_password(Run& run, std::string_view address) {
  std::string file_name = run.settings.passwordfile;
  if (text_upper(file_name) == kNoPasswordFile) return run.session.password;
  TextReader in;
  if (!in.open(run.settings.passwordfile)) {
    report_file_error(run, FileError::kPasswordFile, run.settings.passwordfile);
    return {};
  }
  std::string caller(address);
  text_upper(caller);
  std::string line, line_address, password;
  while (in.read_piece(line, kMaxPasswordFileLine)) {
    text_upper(text_trim(line));
    if (read_password_entry(line, line_address, password) &&
        password_address_matches(line_address, caller)) {
      return password;
    }
  }
  return {};
}
