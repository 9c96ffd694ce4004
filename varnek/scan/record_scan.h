// The scan of a main index: the records that may meet a request, and which requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "varnek/scan/name_forms.h"
#include "varnek/scan/name_key.h"
#include "varnek/scan/scan_tables.h"

// What a name index must be asked for the records a request may match.
struct NameLookup {
  std::string text;     // the name, or the leading characters of a pattern
  bool prefix = false;  // the names that begin with text
  uint32_t request = UINT32_MAX;  // the request it is made for
};

// Whether lookups in a name index can stand for a walk of the records.
enum class NameLookups {
  kReady,    // the lookups find every record a request may match
  kNotYet,   // a request is still tried on every record
  kNever,    // a pattern begins with "?" or "*": any record may match it
};

// Whether a request of that name (without a blank) is tried on every
// record it meets: a pattern whose 8.3 form begins with "?" (it begins with
// "*" or "?"), which neither the gate nor a name index can narrow.
bool tried_on_every_record(std::string_view name);

// How the scan offers a request to the records.
enum class ScanRole {
  kEveryRecord,  // tried on every record: a try changes it even without a match
  kByName,       // tried only on the records its name or pattern may match
  kNoRecord,     // tried on no record: no try can change anything
};

// One record of a block that may meet a request, with what matching its
// name needs, made on first use.
struct ScanRecord {
  const char* bytes = nullptr;  // the whole raw record
  std::size_t index = 0;        // its number inside the block, from 0
  NameKey key;
  std::string_view name;
  // A "\" or ":" starts the 8.3 form later in the name, so that its lead
  // is not known from the first bytes.
  bool separated = false;
  FormLead lead;
  bool form_made = false;
  bool has_form = false;
  Form83 form;
  uint64_t form_words[2] = {0, 0};  // the form's bytes as a FormMask reads them
};

// A pattern's 8.3 form as two words, with the bytes that are no "?" in
// mask: a name's form matches where it equals want under mask.
struct FormMask {
  uint64_t want[2] = {0, 0};
  uint64_t mask[2] = {0, 0};
};

// What the caller of a walk does with each record that may meet a request.
class RecordVisitor {
 public:
  virtual ~RecordVisitor() = default;
  // False ends the walk of the block at this record.
  virtual bool visit(ScanRecord& record) = 0;
  // A raw record that is soon to be visited: what a visit of it reads may
  // be asked for ahead (a cold walk asks for all of it at once).
  virtual void ahead(const char* /*record*/) {}
};

// The requests of a call as the scan sees them: a name or pattern and a
// role each. It walks blocks of whole main records, passing over the
// records whose name meets no request by name (a gate on the first bytes
// of the name field, then a hash of plain names and the patterns by the
// lead of their 8.3 form), and gives for each record it lets through the
// requests to try, in request order.
class RecordScan {
 public:
  class Candidates;

  // Sizes the scan for that many requests, all kEveryRecord with no name;
  // false when memory runs out.
  bool reset(std::size_t requests);
  // The name (match_name) request k is matched by from now on.
  void describe(std::size_t k, std::string_view name);
  bool is_wildcard(std::size_t k) const { return requests_[k].wildcard; }
  // The role of request k; a change takes effect from the next record on.
  void set_role(std::size_t k, ScanRole role);
  // The lookups that find, in a name index, every record that a request
  // tried by name may match; needs_separated tells whether a pattern is
  // among them, which may match a name holding "\" or ":" by its last
  // part.
  NameLookups name_lookups(std::vector<NameLookup>& lookups, bool& needs_separated) const;
  // Whether no request can meet a record any more.
  bool finished() const { return every_.empty() && gate_.empty(); }

  // Calls the visitor, in order, for each record of the block (whole
  // records) that may meet a request, until it returns false or nothing
  // can meet a record any more; false when the visitor ended the walk.
  bool walk(std::string_view block, RecordVisitor& visitor);

  // The requests to try on a record: those of role kEveryRecord, those by
  // name whose pattern matches its name and those of its plain name.
  Candidates candidates(ScanRecord& record) const;
  // Whether request k's name or pattern matches the record's name.
  bool matches(std::size_t k, ScanRecord& record) const;

 private:
  struct RequestForm {
    ScanRole role = ScanRole::kEveryRecord;
    bool wildcard = false;
    bool has_form = false;  // the pattern's 8.3 form exists
    Form83 form;
    FormMask form_mask;
    bool has_key = false;   // a plain name short enough for a record
    NameKey key;
  };

  void regroup();
  bool pattern_matches(const PatternEntry& pattern, ScanRecord& record) const;
  // Makes the record's 8.3 form (and its words) once for all the requests
  // tried on it; false when its name has none.
  static bool record_form(ScanRecord& record);
  std::size_t skip_records(std::string_view block, std::size_t from, bool& separated) const;
  void begin_record(const char* bytes, std::size_t index, bool separated,
                    ScanRecord& record) const;

  std::vector<RequestForm> requests_;
  std::vector<uint32_t> every_;  // role kEveryRecord, in request order
  PatternBuckets wildcards_;     // wildcard requests by name with a form
  PlainNameTable plain_;         // plain requests by name
  RecordGate gate_;              // whether a record may meet any of them
  bool changed_ = false;         // a role changed since the last regroup
};

// The requests to try on one record, merged into request order from the
// lists that may hold them.
class RecordScan::Candidates {
 public:
  // The next request to try, or kNoRequest.
  uint32_t next();

 private:
  friend class RecordScan;
  Candidates(const RecordScan& scan, ScanRecord& record);

  const RecordScan& scan_;
  ScanRecord& record_;
  std::span<const uint32_t> every_;
  std::span<const PatternEntry> own_;
  std::span<const PatternEntry> open_;
  std::size_t p_ = 0;
  std::size_t a_ = 0;
  std::size_t b_ = 0;
  uint32_t plain_ = kNoRequest;
};
