// The one record of a run: every process-wide value, owned by main.
#pragma once

#include <cstdint>
#include <string>

#include "common/host/text_file.h"
#include "common/long_name_index.h"
#include "varnek/records/macro_table.h"
#include "varnek/records/packet_context.h"
#include "varnek/records/request_tables.h"
#include "varnek/records/session_info.h"
#include "varnek/records/settings.h"
#include "varnek/run/log.h"

inline constexpr char kConfigFileName[] = "varnek.cfg";

// The lines about single files that this call has sent to the system log
// and those it held back (see show_file_error).
struct FileErrorLines {
  int sent = 0;
  long held_back = 0;
};

struct Run {
  // Command line.
  int32_t task = 1;
  std::string session_path;
  bool config_test = false;

  Settings settings;
  LogStream log;
  MacroTable macros;
  SessionInfo session;
  CallerClass caller;
  CallState call;
  CrazyHourState crazy;
  PacketContext packet;
  // The response list, held open from its creation to the end of the run
  // (closed while a service program runs); each line is one write.
  TextWriter response_list;
  std::string staging_dir;  // this call's own directory below TEMPDIR, once made
  bool staging_refused = false;  // the task's TEMPDIR was found not to be ours
  std::string our_address;  // chosen own address without point (LogCode::kOurAka)
  // What the fatal exit undoes before the process ends: the packet writer
  // sets it when it starts a packet, so that no listed name holds half a
  // packet. Null while nothing needs undoing.
  void (*fatal_cleanup)(Run& run) = nullptr;
  RequestTables tables;
  Counters counters;
  IndexSet pass = IndexSet::kHardDisk;
  PassIndexFiles pass_files;  // of the pass that pass names
  LongNameIndexReader long_names;  // of the pass being read; closed without one
  FileErrorLines file_error_lines;
};
