// The names and version numbers of both programs, and every text that
// shows them.
#pragma once

#include <string>
#include <string_view>

// The processor target tag the programs are built for, e.g. "/i586" (set
// by the build).
inline constexpr std::string_view kTargetTag = VARNEK_TARGET_TAG;

// "Varnek V1.02b" + target tag + suffix: the log's begin and end lines,
// e.g. with " Gamma Begin".
std::string varnek_version_text(std::string_view suffix);

// "Varnek V1.02b" + suffix, without the target tag: the fatal abort's text.
std::string varnek_untagged_version_text(std::string_view suffix);

// "Varnek/2 V1.02b": the value of @FREQPROC.
std::string varnek_product_text();

// " Varnek/2 V1.02b" + target tag: the title of the start banner.
std::string varnek_banner_title();

// "Varnek/2 1.02b": the program in a packet's PID kludge.
std::string varnek_pid_text();

// "\n--- Varnek/2 V1.02b" + target tag + "\r\n": the tearline that ends the
// reply message and a text packet's message.
std::string varnek_tearline();

// " Tolvik V0.99g" + target tag: the title of tolvik's banner.
std::string tolvik_banner_title();
