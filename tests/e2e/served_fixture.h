// A served call of varnek in a scratch directory, for the served_* tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "test_system.h"

namespace served {

inline constexpr std::size_t kHeaderSize = 92;
inline constexpr char kLogStamp[] = "DD.MM.YY HH:MM:SS - ";

// Text as the programs store it: every LF as CR LF.
inline std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::string& line : split_lines(bytes)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The message text of a one-message packet after its kludge lines, up to
// the packet's end (the NUL that ends the text and the two zero bytes
// stay); empty when the bytes are no such packet.
inline std::string message_body(const std::string& bytes) {
  std::size_t at = kHeaderSize;
  for (int field = 0; field < 3; ++field) {
    at = bytes.find('\0', at);
    if (at == std::string::npos) return std::string();
    ++at;
  }
  while (at < bytes.size() && bytes[at] == '\x01') {
    std::size_t cr = bytes.find('\r', at);
    if (cr == std::string::npos) return std::string();
    at = cr + 1;
  }
  return bytes.substr(at);
}

using test_system::Area;
using test_system::Entry;

// Configuration, caller, request list, templates and index sets of one
// call; the case fills in what it needs.
class ServedCall : public ::testing::Test {
 protected:
  void SetUp() override {
    test_system::MinimalSystem system = minimal_system();
    test_system::write_system_files(s_, system);
    s_.write("NOTFOUND.TXT", "NICHT DA\r\n");
  }

  // The system of every served call; config_ adds its lines.
  test_system::MinimalSystem minimal_system() const {
    test_system::MinimalSystem system;
    system.footer_text = "ENDE @ESFILES/@NOFILES/@ESKILOB/@ESMINUT\r\n";
    system.config =
        "TEXTFILENOTFOUND Nicht gefunden\r\n"
        "TEXTPWERROR Falsches Passwort\r\nTEXTNOACCESS Kein Zugang\r\n"
        "TEXTNOREQ Gesperrt\r\nTEXTLIMFILES Zu viele Files\r\n"
        "TEXTLIMKILOB Zu viele Bytes\r\nTEXTLIMMINUT Zu lange\r\n";
    for (const std::string& line : config_) system.config += line + "\r\n";
    return system;
  }

  // Writes the three files of an index set (HD.IDX, HD.PTH, HD.DSC or the
  // CD ones).
  void write_set(const std::string& set, const std::vector<Area>& areas,
                 const std::vector<Entry>& entries) const {
    test_system::write_index_set(s_, set, areas, entries);
  }

  void file(const std::string& relative, std::size_t size) const {
    s_.write(relative, std::string(size, 'x'));
  }

  // Writes configuration, session file and request list.
  void write_call(const std::vector<std::string>& requests) {
    s_.write("varnek.cfg", test_system::config_text(minimal_system()));
    test_system::Caller caller;
    caller.baud = baud_;
    caller.remote = remote_;
    s_.write("call.srf", test_system::session_text(caller));
    std::string list;
    for (const std::string& line : requests) list += line + "\r\n";
    s_.write("call.req", list);
  }
  ProgramResult call(const std::vector<std::string>& requests) {
    write_call(requests);
    return s_.varnek({"call.srf", "1"});
  }

  // The resolved host path of a scratch file, as the response list names it.
  std::string host(const std::string& relative) const {
    return (std::filesystem::canonical(s_.dir()) / relative).string();
  }
  std::vector<std::string> response() const { return crlf_lines(s_.read("call.rsp")); }
  // The scratch-relative path of a staged copy that a response line names
  // after its mark: task_dir, the call's own directory (digits, a "." and
  // digits after a clash), the name. Empty when the line names no such copy.
  std::string staged_copy(const std::string& line, const std::string& mark,
                          const std::string& task_dir) const {
    const std::string head = mark + host(task_dir) + "/";
    if (line.rfind(head, 0) != 0) return std::string();
    std::string rest = line.substr(head.size());
    std::size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string::npos ||
        rest.find_first_not_of("0123456789.") < slash || rest.find('/', slash + 1) != std::string::npos) {
      return std::string();
    }
    return task_dir + "/" + rest;
  }
  // The response list without the reply packet's line.
  std::vector<std::string> listed() const {
    std::vector<std::string> lines = response();
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  std::string reply_bytes() const {
    std::vector<std::string> lines = response();
    if (lines.empty() || lines[0].size() < 2) return std::string();
    std::ifstream in(lines[0].substr(1), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
  }
  std::string body() const { return message_body(reply_bytes()); }
  // The rows after a rule line of the report, up to an empty line or the
  // footer.
  std::vector<std::string> rows_after(const std::string& rule) const {
    std::vector<std::string> lines = crlf_lines(body());
    std::vector<std::string> rows;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != rule) ++i;
    for (++i; i < lines.size(); ++i) {
      if (lines[i].empty() || lines[i].rfind("ENDE", 0) == 0 ||
          lines[i] == "NICHT DA") {
        break;
      }
      rows.push_back(lines[i]);
    }
    return rows;
  }
  std::vector<std::string> sent_rows() const {
    return rows_after(std::string(12, '\xC4') + "  " + std::string(8, '\xC4') + "  " +
                      std::string(53, '\xC4'));
  }
  std::vector<std::string> refusal_rows() const {
    return rows_after(std::string(12, '\xC4') + "  " + std::string(63, '\xC4'));
  }
  std::string footer() const {
    for (const std::string& line : crlf_lines(body())) {
      if (line.rfind("ENDE", 0) == 0) return line;
    }
    return std::string();
  }
  // The log lines from the first request line on, time masked, each
  // without the stamp: mark and text.
  std::vector<std::string> log_tail() const {
    std::vector<std::string> tail;
    for (const std::string& line : crlf_lines(mask_log_times(s_.read("VARNEK.LOG")))) {
      std::size_t at = line.find(kLogStamp);
      std::string text = at == std::string::npos
                             ? line
                             : line.substr(0, 1) + " " + line.substr(at + sizeof kLogStamp - 1);
      if (tail.empty() && text.find("(Frec)") == std::string::npos) continue;
      tail.push_back(text);
    }
    return tail;
  }

  // What a call gave the caller and the sysop: its exit code, the response
  // list, the reply's text and the log lines from the first request on.
  struct Outcome {
    int exit_code = -1;
    std::vector<std::string> listed;
    std::string body;
    std::vector<std::string> log;
  };
  Outcome outcome_of(int exit_code) const { return {exit_code, listed(), body(), log_tail()}; }
  // Two calls that must be alike in all of it.
  static void expect_same_outcome(const Outcome& got, const Outcome& wanted) {
    EXPECT_EQ(got.exit_code, wanted.exit_code);
    EXPECT_EQ(got.listed, wanted.listed);
    EXPECT_EQ(got.body, wanted.body);
    EXPECT_EQ(got.log, wanted.log);
  }

  Scratch s_;
  std::vector<std::string> config_;
  std::string baud_ = "28800";
  std::string remote_ = "UNPROTECTED";  // with LISTED: level 2, KLIMIT*
};

}  // namespace served
