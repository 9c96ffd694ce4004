// The checks of `varnek CFG`: what a call will need, reported on standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Run;

// What is wrong with the configuration just read into run.settings, one
// German text (code page 437, no line end) per finding: lines of
// varnek.cfg that no key takes, PKTPATH, the log file's directory and
// TEMPDIR's parent missing or unusable, index files, templates and text
// files missing or unreadable (a missing CD index set only as a note).
std::vector<std::string> configuration_findings(const Run& run);

// Writes each finding as a line of its own on standard error, then a line
// with their count; nothing at all when there are none.
void report_findings(const std::vector<std::string>& findings);

// The key of varnek.cfg nearest to a word that no key takes, when it is at
// most two edits away ("PKTPAHT" -> "PKTPATH"); empty otherwise.
std::string_view nearest_keyword(std::string_view word);
