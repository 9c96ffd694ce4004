// Splits a netmail text into kludge and body lines and finds its full addresses.
#include "tools/pktview/message_text.h"

#include "common/text.h"

namespace {

// Sorts the lines of a message into kludges and body, then uses the kludges to complete the
// addresses from the binary headers. split_message_text runs first, since message_addresses
// searches the kludges it collected. Header values serve as defaults that the kludge lines
// replace.
constexpr char kKludgeMark = '\x01';

// Reads "zone:net/node" (a point after "." is ignored); false unless the
// text has the ":" and the "/".
bool read_3d_address(std::string_view text, NodeAddress& address) {
  std::size_t colon = text.find(':');
  std::size_t slash = text.find('/');
  // A slash before the colon is refused because the length of the net part would wrap. For
  // "2:240/5" the colon is at 1 and the slash at 5, so the net takes 3 characters.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return false;
  }
  address.zone = read_decimal(text.substr(0, colon));
  address.net = read_decimal(text.substr(colon + 1, slash - colon - 1));
  address.node = read_decimal(text.substr(slash + 1));
  return true;
}

// The value of a kludge line "NAME value" (name compared exactly), or false.
bool kludge_value(const MessageText& text, std::string_view name, std::string& value) {
  for (const std::string& line : text.kludges) {
    // The size test ensures that a character follows the name, and requiring a blank there keeps
    // longer names from matching. The first matching line wins.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ' ') {
      value = line.substr(name.size() + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

MessageText split_message_text(std::string_view text) {
  MessageText result;
  std::string line;
  auto finish = [&result](std::string& done) {
    if (!done.empty() && done.front() == kKludgeMark) {
      result.kludges.push_back(done.substr(1));
    } else {
      result.body.push_back(done);
    }
    done.clear();
  };
  for (char c : text) {
    if (c == '\r') {
      finish(line);
    } else if (c != '\n') {
      line += c;
    }
  }
  // Keeps a last line that has no CR; a text that ends in CR gets no extra empty line.
  if (!line.empty()) finish(line);
  return result;
}

MessageAddresses message_addresses(const PackedMessage& message, const MessageText& text,
                                   const PacketHeader& header) {
  MessageAddresses result;
  result.from = {header.origin.zone, message.orig_net, message.orig_node, 0};
  result.to = {header.destination.zone, message.dest_net, message.dest_node, 0};

  std::string value;
  if (kludge_value(text, "INTL", value)) {
    std::size_t blank = value.find(' ');
    NodeAddress to, from;
    // INTL names the destination first and the origin second. Both must parse before either
    // replaces the header's address.
    if (blank != std::string::npos && read_3d_address(value.substr(0, blank), to) &&
        read_3d_address(value.substr(blank + 1), from)) {
      result.to = to;
      result.from = from;
    }
  }
  // Points are set after INTL, whose assignment replaces the whole address and would overwrite
  // them.
  if (kludge_value(text, "FMPT", value)) result.from.point = read_decimal(value);
  if (kludge_value(text, "TOPT", value)) result.to.point = read_decimal(value);
  return result;
}

std::string format_address(const NodeAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}
