// Opening the files of one index set under its lock: never a set halfway switched.
#pragma once

#include <string>

#include "common/host/set_switch.h"

struct Run;

// Held while the files of one set (main, path, description and long-name
// index) are opened, so that they all come from the old set or all from
// the new one: the set's lock shared, after a switch that a stopped build
// left was completed. A set that cannot be had so (the lock stays taken
// beyond the wait, or the switch cannot be completed) is reported as
// "\nErr: 32. Die Umstellung des Indexsatzes %s ist nicht abgeschlossen !\n"
// (FileError::kSetSwitch) with the main index's name, on the console and
// in the log (LogCode::kFileErrorNumber, "32"); it must not be read.
// Without a main index name there is no set and nothing is locked.
class SetOpening {
 public:
  SetOpening(Run& run, const std::string& main_text);
  SetOpening(const SetOpening&) = delete;
  SetOpening& operator=(const SetOpening&) = delete;

  bool readable() const { return readable_; }

 private:
  SetLock lock_;
  bool readable_ = true;
};
