// Placeholder until the index records land.
#include "common/index_records.h"
MainIndexRecord decode_main_record(const char*) { return {}; }
PathIndexRecord decode_path_record(const char*) { return {}; }
DescIndexRecord decode_desc_record(const char*) { return {}; }
bool IndexSetWriter::append_main(HostFile&, const MainIndexRecord&) { return false; }
bool IndexSetWriter::append_path(HostFile&, const PathIndexRecord&) { return false; }
bool IndexSetWriter::append_desc(HostFile&, const DescIndexRecord&) { return false; }
bool MainIndexReader::open(std::string_view) { return false; }
const char* MainIndexReader::next_raw() { return nullptr; }
bool MainIndexReader::next(MainIndexRecord&) { return false; }
std::string_view raw_main_name(const char*) { return {}; }
bool read_path_record(HostFile&, int32_t, PathIndexRecord&) { return false; }
bool read_desc_record(HostFile&, int32_t, DescIndexRecord&) { return false; }
