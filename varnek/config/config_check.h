// The checks of `varnek CFG`: what a call will need, reported on standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "varnek/config/magic_folder.h"

struct Run;
struct Settings;

// What is wrong with the configuration just read into run.settings, one
// German text (code page 437, no line end) per finding: lines of
// varnek.cfg that no key takes, PKTPATH, the log file's directory and
// TEMPDIR's parent missing or unusable, index files, templates and text
// files missing or unreadable (a missing CD index set only as a note), the
// log file not writable, a task directory below TEMPDIR that staging would
// not use, MAGIC targets and the magic folder's files and targets, texts
// that mix UTF-8 with code page 437. A finding on a line of varnek.cfg
// names the line as the file counts it and as the listing shows it.
std::vector<std::string> configuration_findings(const Run& run);

// Writes each finding as a line of its own on standard error, then a line
// with their count; nothing at all when there are none.
void report_findings(const std::vector<std::string>& findings);

// The key of varnek.cfg nearest to a word that no key takes, when it is at
// most two edits away ("PKTPAHT" -> "PKTPATH"); empty otherwise.
std::string_view nearest_keyword(std::string_view word);

// The magics of the folder ORDNERMAGIC names, in the order of their file
// names; with findings, what is wrong with the folder and its files (each
// file that is no magic, every target that names nothing) is added there.
std::vector<FolderMagic> folder_magics(const Settings& settings,
                                       std::vector<std::string>* findings);

// Lists each target of the folder's magics on the console, a line each
// ("Ordnermagic NAME -> TARGET"); nothing without ORDNERMAGIC.
void list_folder_magics(const Settings& settings);
