// Magic names: a single file, all files of a pattern, or the newest of them.
#include "varnek/requests/magic.h"

#include <cinttypes>
#include <string>
#include <vector>

#include "common/host/dir_search.h"
#include "common/host/files.h"
#include "common/text.h"
#include "varnek/reply/reply_message.h"
#include "varnek/requests/response_list.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr char kNewestMark = '#';
constexpr char kMagicRowFormat[] = "%-12s %9" PRId64 "  %s -> %s\n";

// Year offset and the decimal scales of the newest-file key: the key reads
// the digits YYYYMMDDhhm of (year - 1880), month, day, hour and the tens of
// the minute.
constexpr int64_t kKeyYearBase = 1880;
constexpr int64_t kTwoDigits = 100;
constexpr int64_t kOneDigit = 10;

// One file that a magic entry sends.
struct SentFile {
  std::string path;         // as the system holds it
  std::string report_name;  // shown in the table of sent files
  int64_t size = 0;
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Length of the directory part of a path text, up to and including its last
// separator. Host paths may use "/" as well as "\".
std::size_t directory_length(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1])) return i;
  }
  return 0;
}

// Puts one file on the response list, counts its bytes, logs it with the
// target as configured and adds its row to the report.
void write_sent_file(Run& run, const SentFile& file,
                     std::string_view logged_target,
                     std::string_view special_name) {
  append_response_line(run, file.path, ListedFile::kToSend);
  run.counters.total_bytes_sent += file.size;
  run.counters.last_size = file.size;
  write_log(run, LogCode::kSentMagic, logged_target);
  append_to_reply(
      run, format_text(kMagicRowFormat, file.report_name.c_str(), file.size,
                       run.settings.textmagicrow.c_str(), std::string(special_name).c_str()));
}

MagicResult missing_target(Run& run, std::string_view target) {
  report_missing_file(run, target);
  return MagicResult{RequestOutcome::kNotSend, 0};
}

}  // namespace

int64_t newest_file_key(const LocalTime& written) {
  int64_t key = written.year - kKeyYearBase;
  key = key * kTwoDigits + written.month;
  key = key * kTwoDigits + written.day;
  key = key * kTwoDigits + written.hour;
  return key * kOneDigit + written.minute / kOneDigit;
}

MagicResult serve_magic_file(Run& run, std::string_view special_name,
                             std::string_view target_text) {
  std::string target(target_text);
  HostFile file;
  if (!file.open(target, OpenMode::kRead)) return missing_target(run, target);
  SentFile sent{target, target.substr(directory_length(target)), file.size()};
  file.close();
  write_sent_file(run, sent, target, special_name);
  return MagicResult{RequestOutcome::kDone, 1};
}

MagicResult serve_magic_wildcard(Run& run, std::string_view special_name,
                                 std::string_view pattern) {
  std::string target(pattern);
  bool newest = !target.empty() && target.front() == kNewestMark;
  if (newest) target.erase(0, 1);
  std::string directory = target.substr(0, directory_length(target));

  std::vector<FoundFile> found = find_files(target);
  if (found.empty()) return missing_target(run, target);

  MagicResult result{RequestOutcome::kDone, 0};
  SentFile best;
  int64_t best_key = 0;
  bool have_best = false;
  for (const FoundFile& match : found) {
    SentFile sent{directory + match.name, match.text_name, match.size};
    if (!newest) {
      write_sent_file(run, sent, target, special_name);
      ++result.files;
      continue;
    }
    // Among equal keys the file found last wins.
    int64_t key = newest_file_key(match.written);
    if (!have_best || key >= best_key) {
      best = std::move(sent);
      best_key = key;
      have_best = true;
    }
  }
  if (newest) {
    write_sent_file(run, best, target, special_name);
    result.files = 1;
  }
  return result;
}
