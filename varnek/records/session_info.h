// SessionInfo, CallerClass and the call's admission state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "varnek/records/settings.h"

// Width of the text fields that are cut (sysop, mailer).
inline constexpr std::size_t kMaxSessionLine = 99;
// A session line is read whole up to this many characters; binkd's lines
// hold absolute spool paths, which may be as long as the host allows.
inline constexpr std::size_t kSessionLineBound = 65535;
inline constexpr std::size_t kMaxAka = 51;
inline constexpr std::size_t kMaxSessionPassword = 11;
inline constexpr std::size_t kMaxRemoteStatus = 55;
inline constexpr std::size_t kMaxSystemStatus = 59;

// What the session file says about the call.
struct SessionInfo {
  std::string sysop;         // as written
  std::string aka;           // first AKA, domain cut; loses its point when
                             // the reply packet is written
  int32_t baud = 0;
  std::string requestlist;   // as written
  std::string password;      // as written
  std::string responselist;  // as written
  std::string remotestatus;  // upper case
  std::string systemstatus;  // upper case
  std::string mailer;        // as written
  bool saw_aka = false;      // the first AKA line has been taken
  int32_t caller_point = 0;  // the point split off aka, 0 for none
};

// Set while the session file is read; never cleared.
struct CallerClass {
  bool twit_name = false;
  bool twit_address = false;
  bool twit_mailer = false;
  bool too_slow = false;
  bool favoured = false;
  bool twitaka_prepared = false;
  bool goodaka_prepared = false;

  bool is_twit() const { return twit_name || twit_address || twit_mailer; }
};

// Whether a crazy hour is in force and its three factors.
struct CrazyHourState {
  bool in_force = false;
  double files_factor = 0.0;
  double minutes_factor = 0.0;
  double kilobytes_factor = 0.0;
};

// What admission fixed for the call.
struct CallState {
  LimitSet limits = kDefaultLimits;
  int32_t access_level = 1;
  int32_t minute_now = 0;  // minute of the day, taken once at admission
};
