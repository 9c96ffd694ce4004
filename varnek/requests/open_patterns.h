// The bound of a call's work: how many of its requests may be tried on every record.
#pragma once

struct Run;

// Refuses, in request order, the requests beyond MAXOPENPATTERNS whose
// pattern begins with "*" or "?" (as a try would cut it), so that they are
// tried on no record and listed as MaxOpen; a request in NOREQUEST, one a
// special name served and every other request are not counted. Nothing is
// refused when the bound is 0 or less.
void refuse_open_patterns(Run& run);
