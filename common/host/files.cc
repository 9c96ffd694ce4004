// Placeholder until the host layer lands.
#include "common/host/files.h"
HostFile::~HostFile() {}
HostFile::HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
HostFile& HostFile::operator=(HostFile&& other) noexcept { fd_ = other.fd_; other.fd_ = -1; return *this; }
bool HostFile::open(std::string_view, OpenMode) { return false; }
bool HostFile::open_host(const std::string&, OpenMode) { return false; }
void HostFile::close() {}
bool HostFile::write(std::string_view) { return false; }
long HostFile::read(char*, std::size_t) { return -1; }
long HostFile::read_at(int64_t, char*, std::size_t) { return -1; }
int64_t HostFile::size() const { return -1; }
int close_all_files() { return 0; }
int open_file_count() { return 0; }
bool can_open_for_reading(std::string_view) { return false; }
