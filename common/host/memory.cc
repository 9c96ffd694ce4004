// Memory of the system's own pages: a table that is written all over as soon as it is made.
#include "common/host/memory.h"

#include <sys/mman.h>

void* made_zero_pages(std::size_t count) {
  if (count == 0) return nullptr;
  void* block =
      ::mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
             -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void free_zero_pages(void* block, std::size_t count) {
  if (block != nullptr) ::munmap(block, count);
}
