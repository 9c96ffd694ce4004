// Reader of varnek.cfg into Settings, with the per-task entries.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct Run;

// Reads varnek.cfg from the working directory into run.settings (task and
// configuration-test flag from run). On the way it opens the log (LOGFILE),
// creates the task's temporary directory (TEMPDIR) and sets @MINBAUD,
// @SYSOP and @BBSNAME. A missing file ends the run through fatal_exit
// (FileError::kConfigFile).
void read_configuration(Run& run);

// Handles one line of varnek.cfg as read (before trimming).
void handle_config_line(Run& run, std::string_view raw_line);

// Whether a key takes the line (trimmed and upper-cased): the line begins
// with the key.
bool config_key_takes(std::string_view upper_line);

// Every key of varnek.cfg, in the order the reader tries them.
std::vector<std::string_view> config_keywords();

// Whether a designator text stands for the task: read leniently as a
// decimal integer and compared with it.
bool designator_reads_as_task(std::string_view designator, int32_t task);
