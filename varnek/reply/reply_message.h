// The reply message: every text appended to it after its head, up to its end.
#pragma once

#include <string_view>

struct Run;

// Appends text to the reply message (text mode), in one write on the
// packet's descriptor. False when it could not.
bool append_to_reply(Run& run, std::string_view text);

// From now on the texts appended to the reply message are gathered and
// written in blocks (see HostFile::hold_writes): the rows of files sent by
// the hundred cost a write for a block of them. write_held_reply_rows
// writes what is held and goes back to one write a text; a reply packet
// that cannot take them ends the run (FileError::kReplyPacket). Nothing to
// do while no packet of the run is open.
void hold_reply_rows(Run& run);
void write_held_reply_rows(Run& run);

// Appends the crazy template, expanded, to the reply message. A missing
// template is reported (FileError::kCrazyTemplate) and skipped; a reply packet that cannot
// take the text ends the run (FileError::kReplyPacket).
void append_crazy_template(Run& run);

// Appends the VNNOTFOUND template (FileError::kNotFoundText not fatal; nothing when the key
// names no file). A reply packet that cannot take it ends the run (FileError::kReplyPacket).
void write_not_found_text(Run& run);

// Appends VNFOOTER, then the packet writer's message end (FileError::kFooter fatal),
// and puts the complete packet under its name. A reply packet that cannot
// take them ends the run (FileError::kReplyPacket).
void write_footer(Run& run);
