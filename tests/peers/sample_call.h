// The sample system answering its sample call, with programs from a given directory.
#pragma once

#include <string>

#include "peer_support.h"

// Whether the path is a regular file that its owner may run.
bool executable(const std::string& path);

// Copies the sample system from samples_dir to a directory below top, builds
// its index with tolvik from bin_dir, answers anruf.srf with varnek and shows
// the reply packet with pktview; checks each step (gtest failures).
void expect_sample_call_answered(const std::string& bin_dir, const std::string& samples_dir,
                                 const ShortDir& top);

// The same for the English sample system (samples/en): its UTF-8
// configuration and texts, call.srf with an update request, and the
// character set kludge of its netmails.
void expect_english_sample_call_answered(const std::string& bin_dir,
                                         const std::string& samples_dir, const ShortDir& top);

// The texts a starter configuration's reply shows in its language.
struct StarterTexts {
  const char* language;   // the directory below starter/: "de" or "en"
  const char* from_line;  // pktview's From line with the starter's sysop and address
  const char* greeting;   // the first line of the header template
  const char* not_found;  // the refused row of a missing name
};

// Copies a starter configuration (samples/starter/<language>) to a node
// below top, moves its /var/spool/ftn/freq and /var/log/binkd there, adds
// one file area with a Unix list, builds the index, checks it with
// varnek CFG and answers a call; checks each step (gtest failures).
void expect_starter_call_answered(const std::string& bin_dir, const std::string& starter_dir,
                                  const StarterTexts& texts, const ShortDir& top);
