// The packet printer shows any packet readably, and says where one breaks off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer_support.h"

namespace {

// Builds packets byte by byte, has the printer show them, and looks for expected pieces in its
// output. Each case joins a header, any number of messages and usually the end mark, and names the
// options, the exit code and the texts to find. One test body serves all the cases: it writes the
// bytes to a temporary directory and runs the program there.
constexpr int kRunLimitSeconds = 30;

// Overwrites two bytes in place, low byte first: 5020 becomes 9C 13. The string must already reach
// to at + 1.
void put16(std::string& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A packet header from 2:5020/2 to 2:5020/1 written on 20.12.2024 at
// 03:04:05, as type 2+ or as a plain type 2 header.
std::string packet_header(bool type_2plus) {
  std::string header(58, '\0');
  // The month at offset 6 counts from zero, so 11 is the December that the output shows as
  // 2024-12-20. Offset 18 holds the packet type.
  for (auto [at, value] : std::vector<std::pair<std::size_t, int>>{
           {0, 2}, {2, 1}, {4, 2024}, {6, 11}, {8, 20}, {10, 3}, {12, 4}, {14, 5},
           {18, 2}, {20, 5020}, {22, 5020}, {34, 2}, {36, 2}}) {
    put16(header, at, value);
  }
  // Replaces six bytes by six, so the 58-byte length and the offsets behind it hold.
  header.replace(26, 6, "GEHEIM");
  if (type_2plus) {
    // Bytes 40 and 41 hold the word from offset 44 in the opposite byte order. A plain type 2
    // header leaves both words zero, along with the zones at 46 and 48.
    header[40] = 0x00;
    header[41] = 0x01;
    put16(header, 44, 0x0001);
    put16(header, 46, 2);
    put16(header, 48, 2);
  }
  return header;
}

// The fixed part is 34 bytes: 14 of numbers, then 19 characters of date and their NUL. Recipient,
// sender, subject and text follow, each closed by a NUL. The \x81 is the code page 437 byte for u
// umlaut.
std::string message(const std::string& text) {
  std::string head(14, '\0');
  for (auto [at, value] : std::vector<std::pair<std::size_t, int>>{
           {0, 2}, {2, 2}, {4, 1}, {6, 5020}, {8, 5020}, {10, 0x0081}}) {
    put16(head, at, value);
  }
  std::string date = "20 Dec 24  03:04:05";
  return head + date + '\0' + "Erika Test" + '\0' + "Hans M\x81ller" + '\0' + "Dein Filerequest" +
         '\0' + text + '\0';
}

// The literals are split after \x01 and \xE1 because a hex escape takes every hex digit that
// follows, and the F of FMPT and the e are such digits. FMPT 7 and TOPT 3 supply the points in the
// expected 2:5020/2.7 and 2:5020/1.3.
const std::string kText =
    "\x01INTL 2:5020/1 2:5020/2\r\x01""FMPT 7\r\x01TOPT 3\rHallo Erika,\r\n"
    "Gr\x81\xE1""e \x1B[5m\r\n";
// The length is given because a plain literal would stop at its first NUL and leave the string
// empty.
const std::string kEnd("\0\0", 2);

struct ViewCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> options;
  int exit_code;
  std::vector<std::string> shown;  // texts the output must hold
};

// GoogleTest finds this by its name and signature and prints the case name instead of the raw
// bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class Pktview : public ::testing::TestWithParam<ViewCase> {};

TEST_P(Pktview, ShowsThePacket) {
  const ViewCase& c = GetParam();
  ShortDir dir;
  write_file(dir.sub("test.pkt"), c.bytes);
  std::vector<std::string> argv = {PKTVIEW_BIN};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  // A bare file name, run from its own directory, so the output says "test.pkt" and not a random
  // temporary path.
  argv.push_back("test.pkt");
  BoundedResult result = run_bounded(dir.path(), argv, kRunLimitSeconds);
  EXPECT_EQ(result.exit_code, c.exit_code);
  for (const std::string& text : c.shown) {
    EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
  }
}

// A missing end mark or an unknown message type still exits with 0 and is reported by a "!!" line;
// only input that is no packet at all exits with 1. The unknown type sits at offset 58, directly
// behind the header.
INSTANTIATE_TEST_SUITE_P(
    Packets, Pktview,
    ::testing::Values(
        ViewCase{"NetmailWithPoints",
                 packet_header(true) + message(kText) + kEnd,
                 {},
                 0,
                 {"== test.pkt: ", "type 2+ packet, 1 message\n",
                  "Packet   from 2:5020/2  to 2:5020/1\n", "Created  2024-12-20 03:04:05\n",
                  "Password \"GEHEIM\"\n", "From     Hans M\xC3\xBCller (2:5020/2.7)\n",
                  "To       Erika Test (2:5020/1.3)\n", "Subject  Dein Filerequest\n",
                  "Flags    Pvt K/S\n", "Kludges  ^AINTL 2:5020/1 2:5020/2\n", "         ^AFMPT 7\n",
                  "\nHallo Erika,\nGr\xC3\xBC\xC3\x9F""e ^[[5m\n"}},
        ViewCase{"RawKeepsCodePage437",
                 packet_header(true) + message(kText) + kEnd,
                 {"-r"},
                 0,
                 {"From     Hans M\x81ller (2:5020/2.7)\n", "Gr\x81\xE1""e ^[[5m\n"}},
        ViewCase{"TwoMessagesOfAType2Packet",
                 packet_header(false) + message("Eins\r") + message("Zwei\r") + kEnd,
                 {},
                 0,
                 {"type 2 packet, 2 messages\n", "-- Message 2 of 2\n",
                  "Product  0x0000, revision 0\n", "Flags    Pvt K/S\n\nZwei\n"}},
        ViewCase{"PacketWithoutItsEnd",
                 packet_header(true) + message("Eins\r"),
                 {},
                 0,
                 {"\nEins\n", "!! The file ends at offset "}},
        ViewCase{"GarbageAfterTheHeader",
                 packet_header(true) + std::string("\x07\x00xyz", 5),
                 {},
                 0,
                 {"0 messages\n", "!! Message type 7 at offset 58;"}},
        ViewCase{"NoPacket", "kein Paket", {}, 1, {"pktview: test.pkt: no type 2 packet\n"}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

}  // namespace
