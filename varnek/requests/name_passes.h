// The three passes of special names: MAGIC (and the magic folder), REQUESTMAIL, SERVICE.
#pragma once

struct Run;

// Offers the distinct requests to the MAGIC, then REQUESTMAIL, then SERVICE
// entries; a served request is marked so that nothing else matches it.
void serve_special_names(Run& run);
