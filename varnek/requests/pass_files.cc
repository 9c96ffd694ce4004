// The pass's index files: the path and description index held for a pass, and the held area directory.
#include "varnek/requests/pass_files.h"

#include <string>

#include "common/host/path.h"
#include "varnek/run/fatal.h"
#include "varnek/run/run.h"

namespace {

// The files of the set the pass reads.
const IndexSetPaths& pass_paths(const Run& run) { return index_set_paths(run.settings, run.pass); }

void forget_area_directory(PassIndexFiles& files) {
  files.area_directory.clear();
  files.area_files_opened = 0;
  files.area_handle.close();
}

// The pass's index files, opened for it when they were not yet (a caller
// that sends without opening them first).
PassIndexFiles& pass_index_files(Run& run) {
  PassIndexFiles& files = run.pass_files;
  if (!files.opened || files.pass != run.pass) open_pass_index_files(run);
  return files;
}

// Opens a file of the area as written in its directory (host names it
// there). The files of an area follow each other in a main index: the
// directory is held from the first one on and each file opened by its
// name in it, without a walk of the directory's path for each (for an
// area of one file that costs one open more, for one of several a walk
// less).
bool open_in_area(PassIndexFiles& files, const std::string& host, std::string_view name,
                  HostFile& file) {
  // Tried once: a directory that cannot be held leaves the walk per file.
  if (++files.area_files_opened == 1) files.area_handle.open_host(files.area_directory);
  if (files.area_handle.is_open()) {
    return file.open_in(files.area_handle, std::string(name), OpenMode::kRead);
  }
  return file.open_host(host, OpenMode::kRead);
}

// The host directory of the area read last: as the set's spelling table
// keeps it while the directories on its way are as they were, else
// resolved from its path text.
std::string area_host_directory(Run& run, const std::string& area_path) {
  PassIndexFiles& files = run.pass_files;
  if (!files.spellings_tried) {
    files.spellings_tried = true;
    FileIdentity paths;
    const std::string& names = pass_paths(run).name_index;
    if (!names.empty() && files.paths.identity(paths)) files.spellings.open(names, paths);
  }
  if (files.spellings.is_open()) {
    std::string spelled = files.spellings.directory(files.area_no, area_path);
    if (!spelled.empty()) return spelled;
  }
  return host_path(area_path);
}

}  // namespace

// The fatal exit counts the files that were open at this point when each
// send opened the two itself: the path index at FileError::kDescIndex,
// neither at kPathIndex.
bool read_pass_area(Run& run, const MainIndexRecord& record, const PathIndexRecord*& area) {
  PassIndexFiles& files = pass_index_files(run);
  if (!files.paths.is_open()) fatal_file_error(run, FileError::kPathIndex, pass_paths(run).path_index);
  bool area_read = true;
  if (record.path_no != files.area_no || files.area_no == 0) {
    char bytes[kPathRecordSize];
    area_read = files.path_blocks.read(files.paths, record.path_no, bytes);
    if (area_read) files.area = decode_path_record(bytes);
    files.area_no = area_read ? record.path_no : 0;
    forget_area_directory(files);
  }
  if (area_read) area = &files.area;
  if (!files.descs.is_open()) {
    files.paths.set_counted(true);
    fatal_file_error(run, FileError::kDescIndex, pass_paths(run).desc_index);
  }
  return area_read;
}

bool open_area_file(Run& run, const std::string& area_path, std::string_view name,
                    const std::string& full_name, HostFile& file, std::string& host) {
  host.clear();
  PassIndexFiles& files = run.pass_files;
  bool in_directory = !area_path.empty() && (area_path.back() == '\\' || area_path.back() == '/');
  // (two memchr: a find_first_of looks up each byte in its set)
  bool plain_name = !name.empty() && name.find('\\') == std::string_view::npos &&
                    name.find('/') == std::string_view::npos;
  if (in_directory && plain_name) {
    if (files.area_directory.empty()) files.area_directory = area_host_directory(run, area_path);
    const std::string& directory = files.area_directory;
    if (!directory.empty()) {
      host = directory;
      if (host.back() != '/') host += '/';
      host += name;
      if (open_in_area(files, host, name, file)) return true;
      // Not there as written: the directory's listing, kept for the run,
      // tells whether it is there in another case, without a second try
      // of the same name.
      std::string resolved = host_path(full_name);
      if (resolved.empty() || resolved == host) {
        host.clear();
        return false;
      }
      host.clear();
      if (!file.open_host(resolved, OpenMode::kRead)) return false;
      host = std::move(resolved);
      return true;
    }
  }
  return file.open(full_name, OpenMode::kRead);
}

void will_need_pass_description(Run& run, int32_t desc_no) {
  if (desc_no < 1 || !run.pass_files.descs.is_open()) return;
  run.pass_files.desc_blocks.will_need(run.pass_files.descs, desc_no);
}

bool read_pass_description(Run& run, int32_t desc_no, DescIndexRecord& description) {
  char bytes[kDescRecordSize];
  PassIndexFiles& files = run.pass_files;
  if (!files.desc_blocks.read(files.descs, desc_no, bytes)) return false;
  description = decode_desc_record(bytes);
  return true;
}

void open_pass_index_files(Run& run) {
  PassIndexFiles& files = run.pass_files;
  close_pass_index_files(run);
  files.opened = true;
  files.pass = run.pass;
  files.path_blocks.reset();
  files.desc_blocks.reset();
  // Held for the pass, they are not counted by a fatal exit, which counts
  // the files as they stood when each send opened and closed them itself.
  if (files.paths.open(pass_paths(run).path_index, OpenMode::kRead)) files.paths.set_counted(false);
  if (files.descs.open(pass_paths(run).desc_index, OpenMode::kRead)) {
    files.descs.set_counted(false);
    // A call reads the descriptions of the files it sends, here and there.
    files.descs.reads_scattered();
  }
}

void close_pass_index_files(Run& run) {
  PassIndexFiles& files = run.pass_files;
  files.paths.close();
  files.descs.close();
  files.path_blocks.reset();
  files.desc_blocks.reset();
  files.opened = false;
  files.area_no = 0;
  forget_area_directory(files);
  files.spellings.close();
  files.spellings_tried = false;
}

