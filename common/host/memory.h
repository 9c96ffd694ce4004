// Memory of the system's own pages: a table that is written all over as soon as it is made.
#pragma once

#include <cstddef>

// count bytes, all zero, whose pages are all made at once when the block
// is made, not each at its first write (one request to the system in place
// of a fault for every page). Null when the system has no memory for it.
void* made_zero_pages(std::size_t count);
// Gives back a block that made_zero_pages gave, of the same count.
void free_zero_pages(void* block, std::size_t count);
