// The index build run of tolvik.
#pragma once

#include <string>
#include <vector>

// Runs tolvik with the arguments after the program name; returns the exit
// code (0, or 1 after a file error).
int run_tolvik(const std::vector<std::string>& args);
