// The files of one index set, written beside the old set and put in place together.
#include "tolvik/index_set.h"

const std::string* create_index_set(const std::vector<IndexSetFile>& files) {
  for (const IndexSetFile& file : files) {
    if (!file.writer->create(*file.final_text)) {
      discard_index_set(files);
      return file.final_text;
    }
  }
  return nullptr;
}

bool close_index_set(const std::vector<IndexSetFile>& files) {
  bool ok = true;
  for (const IndexSetFile& file : files) {
    if (!file.writer->close()) ok = false;
  }
  return ok;
}

bool put_index_set_in_place(const std::vector<IndexSetFile>& files) {
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    if (!file->writer->put_in_place()) return false;
  }
  return true;
}

void discard_index_set(const std::vector<IndexSetFile>& files) {
  for (const IndexSetFile& file : files) file.writer->discard();
}
