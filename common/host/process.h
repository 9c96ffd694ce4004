// This process and others: its number, and whether another one still runs.
#pragma once

#include <cstdint>

// The number of this process.
int64_t current_process_id();

// Whether a process of that number exists now (one of another user counts).
bool process_is_running(int64_t pid);
