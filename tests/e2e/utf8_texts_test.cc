// End-to-end: every kind of text file may be written in UTF-8 or in code page 437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/index_records.h"
#include "served_fixture.h"

namespace {

using served::crlf;
using served::ServedCall;

using Lines = std::vector<std::string>;

// One text in the three forms a sysop may write it in, and what the
// programs make of it.
struct Form {
  const char* what;
  std::string written;
  std::string read;      // code page 437
  std::string password;  // the packet password a password file line gives
};

// "Grüße, Jürgen Weiß 5 €" and its code page 437 reading.
const Form kForms[] = {
    {"utf-8", "Gr\xC3\xBC\xC3\x9F" "e J\xC3\xBCrgen Wei\xC3\x9F 5 \xE2\x82\xAC",
     "Gr\x81\xE1" "e J\x81rgen Wei\xE1 5 ?", "GR\x9A\xE1" "E J\x9A"},
    {"code page 437", "Gr\x81\xE1" "e J\x81rgen Wei\xE1 5 \xEE",
     "Gr\x81\xE1" "e J\x81rgen Wei\xE1 5 \xEE", "GR\x9A\xE1" "E J\x9A"},
    {"ascii", "Gruesse Juergen Weiss 5 EUR", "Gruesse Juergen Weiss 5 EUR", "GRUESSE "},
};

// The from name of a packet: the second text after the 92-byte header.
std::string from_name(const std::string& packet) {
  std::size_t to_end = packet.find('\0', served::kHeaderSize);
  if (to_end == std::string::npos) return std::string();
  std::size_t from_end = packet.find('\0', to_end + 1);
  return packet.substr(to_end + 1, from_end - to_end - 1);
}

class Utf8TextsE2E : public ServedCall {
 protected:
  // The packet a mail request sends: the second line of the response list,
  // after its mark.
  std::string text_packet() const {
    Lines lines = response();
    if (lines.size() < 2 || lines[1].size() < 2) return std::string();
    std::ifstream in(lines[1].substr(1), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
  }
};

TEST_F(Utf8TextsE2E, ConfigurationTemplateTextAndPasswordFiles) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.what);
    s_.write("HEADER.TXT", form.written + "\r\n");
    s_.write("REGELN.TXT", form.written + "\r\n");
    s_.write("PW.CFG", "2:240/5 " + form.written + "\r\n");
    config_ = {"SYSOP " + form.written, "REQUESTMAIL REGELN REGELN.TXT",
               "PASSWORDFILE PW.CFG"};
    ProgramResult r = call({"REGELN"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::string reply = reply_bytes();
    // SYSOP is cut to the 35 characters of the from name.
    EXPECT_EQ(from_name(reply), form.read.substr(0, 35));
    EXPECT_EQ(body().substr(0, form.read.size() + 2), crlf(form.read + "\n"));
    // The password is upper-cased as code page 437: "ü" becomes "Ü".
    EXPECT_EQ(reply.substr(26, 8), form.password);
    std::string mail = text_packet();
    EXPECT_EQ(served::message_body(mail).substr(0, form.read.size() + 2), crlf(form.read + "\n"));
  }
}

TEST_F(Utf8TextsE2E, ListFilesGiveCodePage437Descriptions) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.what);
    s_.write("tolvik.cfg",
             "HDMAININDEX HD.IDX\r\nHDMAINPATHINDEX HD.PTH\r\nHDMAINDESCINDEX HD.DSC\r\n"
             "HD A AREA AREA\\FILES.BBS\r\n");
    s_.write("AREA/FILES.BBS", "FOO.ZIP     " + form.written + "\r\n");
    ProgramResult r = s_.tolvik({"-H"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::string descs = s_.read("HD.DSC");
    ASSERT_EQ(descs.size(), kDescRecordSize);
    EXPECT_EQ(decode_desc_record(descs.data()).text, form.read);
  }
}

}  // namespace
