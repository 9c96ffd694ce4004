// Sending one indexed file of a pass: checks, staging, response list, log and report rows.
#include "varnek/requests/indexed_send.h"

#include <string>

#include "common/host/console.h"
#include "common/host/files.h"
#include "common/text.h"
#include "varnek/reply/reply_message.h"
#include "varnek/requests/pass_files.h"
#include "varnek/requests/report.h"
#include "varnek/requests/response_list.h"
#include "varnek/requests/staging.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

// Puts the file on the response list: where it is, or as the staged copy
// made for this call.
// A host path, when given, is the listed file's, resolved already.
void list_sent_file(Run& run, const std::string& listed_name, const std::string& host,
                    ListedFile kind) {
  bool listed = host.empty() ? append_response_line(run, listed_name, kind)
                             : append_response_host_line(run, host, kind);
  if (!listed) {
    write_log(run, LogCode::kCantOpenResponseList, run.session.responselist);
  }
}

}  // namespace

RequestOutcome send_indexed_file(Run& run, const MainIndexRecord& record,
                                 std::string_view request_password,
                                 const UpdateTime& update, std::string_view long_name) {
  std::string name = long_name.empty() ? record.name : std::string(long_name);
  console_write("\nFile     ");
  console_write(up_to_nul(name));
  const PathIndexRecord* area = nullptr;
  // A record that points outside its index file names nothing to send.
  if (!read_pass_area(run, record, area)) return RequestOutcome::kNotSend;
  if (area->access_level > run.call.access_level) return RequestOutcome::kNoAccess;
  std::string password = area->password;
  text_trim(password);
  if (!password.empty() && request_password != password) {
    return RequestOutcome::kPassErr;
  }
  DescIndexRecord description;
  if (!read_pass_description(run, record.desc_no, description)) return RequestOutcome::kNotSend;
  // A directory too long for the path record stands in the long-name index.
  const std::string* long_path = run.long_names.path_of(record.path_no);
  const std::string& area_path = long_path != nullptr ? *long_path : area->path;
  std::string full_name = area_path + name;
  HostFile file;
  std::string host;
  if (!open_area_file(run, area_path, name, full_name, file, host)) {
    report_missing_file(run, full_name);
    return RequestOutcome::kNotSend;
  }
  // An update request gets the file only when it is later than the
  // caller's copy; a time that cannot be read counts as not later.
  if (update.newer_only && file.modified_time() <= update.since) {
    return RequestOutcome::kNotNewer;
  }
  int64_t size = file.size();
  if (size < 0) size = 0;
  file.close();
  // A CD file goes out as a copy on the hard disk; a copy that fails is
  // not sent, like a file missing on disk. So does a file whose path the
  // mailer would cut at a blank, under a name without blanks; without a
  // TEMPDIR it cannot be sent.
  std::string staged_name;
  const std::string* listed_name = &full_name;
  ListedFile kind = ListedFile::kToSend;
  // (resolving a path text puts no blank into it)
  bool cut_by_mailer = !mailer_reads_whole(run, host.empty() ? full_name : host);
  if (cut_by_mailer && run.settings.tempdir.empty()) {
    report_missing_file(run, full_name);
    return RequestOutcome::kNotSend;
  }
  if (cut_by_mailer || (record.on_cd == 1 && !run.settings.tempdir.empty())) {
    staged_name = full_name;
    std::string copy_name = cut_by_mailer ? name_for_mailer(name) : name;
    if (!stage_cd_file(run, full_name, copy_name, staged_name)) return RequestOutcome::kNotSend;
    listed_name = &staged_name;
    kind = ListedFile::kMadeForCall;
    host.clear();
  }
  run.counters.last_size = size;
  run.counters.plain_bytes_sent += size;
  run.counters.total_bytes_sent += size;
  write_log(run, LogCode::kSent, full_name);
  list_sent_file(run, *listed_name, host, kind);
  // A report that lost a row must not go out as if it were complete.
  if (!append_to_reply(run, sent_file_rows(name, size, description.text,
                                           long_names_configured(run.settings)))) {
    fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
  return RequestOutcome::kDone;
}

