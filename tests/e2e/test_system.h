// The minimal system of a varnek call, written into a scratch directory: varnek.cfg, its texts, an index set, a session file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/index_records.h"
#include "harness.h"

namespace test_system {

// The files of the system as varnek.cfg names them.
struct SystemFiles {
  std::string log = "VARNEK.LOG";  // empty: no LOGFILE line
  std::string packets = "PKT";
  std::string header = "HEADER.TXT";
  std::string footer = "FOOTER.TXT";
  std::string main_index = "HD.IDX";
  std::string path_index = "HD.PTH";
  std::string desc_index = "HD.DSC";
};

// The same files written in lower case.
inline SystemFiles lower_case_files() {
  return {"varnek.log", "pkt", "header.txt", "footer.txt", "hd.idx", "hd.pth", "hd.dsc"};
}

// The keys that every call needs and the texts they name; a case adds its
// own lines after them.
struct MinimalSystem {
  SystemFiles files;
  std::vector<std::string> addresses = {"* 2:240/100"};  // ADDRESS lines, in order
  std::string sysop = "Hans Sysop";                      // empty: no SYSOP line
  std::string password_file = "NEIN";
  std::string config;  // further lines of varnek.cfg, each ending in CR LF
  std::string header_text = "KOPF\r\n";
  std::string footer_text = "ENDE\r\n";
  bool empty_index_set = true;  // whether the index set is written, empty
};

// The text of varnek.cfg: the files, the addresses, the sysop, the
// password file, then the further lines.
inline std::string config_text(const MinimalSystem& system) {
  const SystemFiles& files = system.files;
  std::string text;
  if (!files.log.empty()) text += "LOGFILE " + files.log + "\r\n";
  text += "PKTPATH " + files.packets + "\r\nVNHEADER " + files.header + "\r\nVNFOOTER " +
          files.footer + "\r\nHDMAININDEX " + files.main_index + "\r\nHDMAINPATHINDEX " +
          files.path_index + "\r\nHDMAINDESCINDEX " + files.desc_index + "\r\n";
  for (const std::string& address : system.addresses) text += "ADDRESS " + address + "\r\n";
  if (!system.sysop.empty()) text += "SYSOP " + system.sysop + "\r\n";
  text += "PASSWORDFILE " + system.password_file + "\r\n";
  return text + system.config;
}

// Writes the texts, the packet directory and (when asked) the empty index
// set, but not varnek.cfg.
inline void write_system_files(const Scratch& s, const MinimalSystem& system) {
  const SystemFiles& files = system.files;
  s.write(files.header, system.header_text);
  s.write(files.footer, system.footer_text);
  s.make_dir(files.packets);
  if (system.empty_index_set) {
    for (const std::string* name : {&files.main_index, &files.path_index, &files.desc_index}) {
      s.write(*name, "");
    }
  }
}

// Writes varnek.cfg and the files it names.
inline void write_system(const Scratch& s, const MinimalSystem& system) {
  s.write("varnek.cfg", config_text(system));
  write_system_files(s, system);
}

// A caller of a listed system, as the session file tells it.
struct Caller {
  std::string sysop = "Kurt Anrufer";
  std::string aka = "2:240/5";
  std::string baud = "33600";
  std::string request_list = "call.req";
  std::string response_list = "call.rsp";
  std::string remote = "UNPROTECTED";
};

inline std::string session_text(const Caller& caller) {
  return "SYSOP " + caller.sysop + "\r\nAKA " + caller.aka + "\r\nBAUD " + caller.baud +
         "\r\nREQUESTLIST " + caller.request_list + "\r\nRESPONSELIST " +
         caller.response_list + "\r\nREMOTESTATUS " + caller.remote +
         "\r\nSYSTEMSTATUS LISTED\r\n";
}

struct Area {
  std::string path;  // as the path index holds it, ending in "\"
  std::string password;
  int32_t level = 1;
};

struct Entry {
  std::string name;
  int32_t area = 1;  // path record number
  std::string description;
};

// Writes the three files of an index set (stem.IDX, stem.PTH, stem.DSC):
// the areas in order, and each entry with a description of its own;
// records of the CD set carry on_cd 1.
inline void write_index_set(const Scratch& s, const std::string& stem,
                            const std::vector<Area>& areas, const std::vector<Entry>& entries) {
  HostFile main, paths, descs;
  ASSERT_TRUE(main.open(s.path(stem + ".IDX"), OpenMode::kCreate));
  ASSERT_TRUE(paths.open(s.path(stem + ".PTH"), OpenMode::kCreate));
  ASSERT_TRUE(descs.open(s.path(stem + ".DSC"), OpenMode::kCreate));
  IndexSetWriter writer;
  for (const Area& area : areas) {
    writer.append_path(paths, PathIndexRecord{area.path, area.password, area.level});
  }
  uint16_t on_cd = stem == "CD" ? 1 : 0;
  int32_t number = 0;
  for (const Entry& entry : entries) {
    ++number;
    writer.append_main(main, MainIndexRecord{entry.name, entry.area, number, on_cd});
    writer.append_desc(descs, DescIndexRecord{entry.description});
  }
}

}  // namespace test_system
