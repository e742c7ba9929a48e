/*
 * Checks a database's files and reports what an export would stop at or skip, as text lines and as
 * JSON. The name file is opened first, because the other openers are given the database it fills,
 * and without it nothing else is examined. For each file the header is described from a separate
 * opening, then the export's own opener is tried and its fault, if there is one, is recorded as a
 * stop. After that the person records and index entries are walked to count references that lead
 * nowhere. The opened files and the growing report are shared through the checker's members.
 */
#include "cli/check.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "db/file_access.h"
#include "platform/machine/cp437.h"

namespace vestrope::cli {

namespace {

using Json = nlohmann::ordered_json;

// What the export does without the file, for the line that says it stops.
std::string_view whenNeeded(db::FileRole role) {
  switch (role) {
    case db::FileRole::index:
      return " (F4 stops at it for the INDEXed sequence)";
    case db::FileRole::select:
      return " (F4 stops at it for the SELECTed records)";
    default:
      return " (F4 stops at it)";
  }
}

// Stops at the end of the bytes, so a short buffer gives fewer pairs instead of reading past it.
// Bytes 10 and 255 give "0a ff", with no space at either end.
std::string hexBytes(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t n) {
  std::string out;
  char two[4];
  for (std::size_t i = offset; i < offset + n && i < bytes.size(); ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    if (!out.empty()) out.push_back(' ');
    out.append(two);
  }
  return out;
}

// A reference kind: how many are past the end of their file or below 0.
struct RefCount {
  const char* name;
  std::int64_t pastEnd = 0;
  std::int64_t belowZero = 0;
  void take(std::int16_t ref, const platform::RecordFile* file) {
    // A reference of 0 means none and is not counted. A positive one is left uncounted when file
    // is null, since there is then nothing to measure it against.
    if (ref < 0)
      ++belowZero;
    else if (ref > 0 && file != nullptr && !db::holdsItem(*file, ref))
      ++pastEnd;
  }
};

// Holds one check from start to end: open fills db_ file by file, and the later walks read from
// it. An instance serves for a single run, because run moves the report out.
class Checker {
 public:
  explicit Checker(DatabaseSource& source) : source_(source) {}

  CheckReport run() {
    Json files = Json::object();
    bool nameOk = file(db::FileRole::name, files);
    // The && keeps these openers from running without a usable name file; their entries are then
    // missing from the JSON altogether.
    bool addressOk = nameOk && file(db::FileRole::address, files);
    bool miscOk = nameOk && file(db::FileRole::misc, files);
    if (nameOk) {
      // Results are dropped here because neither file is needed for the other or for the walk; a
      // fault has already been recorded as a stop.
      file(db::FileRole::select, files);
      file(db::FileRole::index, files);
    }
    json_["files"] = std::move(files);
    if (nameOk) skipped(addressOk, miscOk);
    json_["stops"] = report_.stops;
    report_.json = json_.dump(2);
    return std::move(report_);
  }

 private:
  void line(const std::string& path, const std::string& text) {
    report_.lines.push_back(path + ": " + text);
  }
  // The text goes in without a path in front, unlike line, and the flag set here ends up as
  // "stops" in the JSON.
  void stop(const std::string& text) {
    report_.stops = true;
    report_.lines.push_back(text);
  }

  // One file: what its header says, then F4's opener on it.
  bool file(db::FileRole role, Json& files) {
    const std::string path = source_.displayPath(role);
    Json& out = files[std::string(db::specOf(role).role)];
    out["path"] = path;
    const std::filesystem::path resolved = source_.files().resolve(source_.name(role));
    std::error_code ec;
    // The error_code form reports a failed lookup as not found instead of throwing.
    const bool found = !resolved.empty() && std::filesystem::exists(resolved, ec);
    out["found"] = found;

    // This opening only serves to describe the header, so a file that the opener below refuses can
    // still have its values shown.
    platform::Result<db::OpenedFile> raw =
        db::openHeader(source_.files(), role, source_.name(role));
    if (found && raw) {
      line(path, describeHeader(role, raw->header, resolved, out));
      // Closed before open(role) below, which opens the same file again for the walks.
      source_.files().close(raw->file);
    }

    std::optional<platform::Fault> fault = open(role);
    out["stop"] = fault ? Json(source_.describe(*fault)) : Json(nullptr);
    if (fault) stop(source_.describe(*fault) + std::string(whenNeeded(role)));
    return !fault;
  }

  // The header as found: its type, its database id, its records and its
  // own values, as one line and into `out`.
  std::string describeHeader(db::FileRole role, const std::vector<std::uint8_t>& h,
                             const std::filesystem::path& resolved, Json& out) const {
    // Byte 0 of a damaged file may be any byte; a control byte must not
    // act on the terminal the report goes to.
    const std::string type(platform::shownUtf8(h[0]));
    out["type"] = type;
    std::string text = "found, type \"" + type + "\"";
    if (role == db::FileRole::name) {
      out["databaseId"] = hexBytes(h, 5, 6);
      text += ", database id " + hexBytes(h, 5, 6);
    } else {
      // db_.databaseId comes from the name file, so this comparison has a meaning only after that
      // file was taken.
      const bool same = db::sameDatabase(h, db::specOf(role).idOffset, db_.databaseId);
      out["databaseIdMatches"] = same;
      text += same ? ", database id matches" : ", database id differs";
    }
    text += describeRecords(role, h, resolved, out);
    Json header = Json::object();
    text += describeValues(role, h, header);
    out["header"] = std::move(header);
    return text;
  }

  // The record length the header gives and the records the file's size holds.
  static std::string describeRecords(db::FileRole role, const std::vector<std::uint8_t>& h,
                                     const std::filesystem::path& resolved, Json& out) {
    int length = db::specOf(role).recordLength;
    // The address record length depends on the layout word in the file's own header, so the fixed
    // length from specOf is replaced.
    if (role == db::FileRole::address) length = db::addressRecordLength(db::wordAt(h, 1));
    // Past its header the INDEX file is a row of 2-byte entries.
    if (role == db::FileRole::index) length = db::kIndexEntryLength;
    std::error_code ec;
    const auto size = std::filesystem::file_size(resolved, ec);
    // Rounds up so that a partial last record counts: 300 bytes at length 128 give (300 + 127) /
    // 128 = 3, and the remainder of 44 marks the last one partial. If the size cannot be read, the
    // count is 0 and nothing is called partial.
    const std::uint64_t records =
        ec ? 0
           : (size + static_cast<std::uint64_t>(length) - 1) / static_cast<std::uint64_t>(length);
    const bool partial = !ec && size % static_cast<std::uint64_t>(length) != 0;
    out["recordLength"] = length;
    out["records"] = records;
    out["partialLastRecord"] = partial;
    return ", " + std::to_string(length) + "-byte " +
           (role == db::FileRole::index ? "slots, " : "records, ") + std::to_string(records) +
           (role == db::FileRole::index ? " slots" : " records") +
           (partial ? " (the last one partial)" : "");
  }

  // The header values of the file's own kind.
  static std::string describeValues(db::FileRole role, const std::vector<std::uint8_t>& h,
                                    Json& header) {
    switch (role) {
      case db::FileRole::name:
        header["personCount"] = db::wordAt(h, 3);
        return ", person count " + std::to_string(db::wordAt(h, 3));
      case db::FileRole::address: {
        const std::int16_t layout = db::wordAt(h, 1);
        header["layoutVersion"] = layout;
        header["recordCount"] = db::wordAt(h, 3);
        return ", layout " + std::string(db::isLayout2(layout) ? "2" : "1") + " (layout word " +
               std::to_string(layout) + "), record count " + std::to_string(db::wordAt(h, 3));
      }
      case db::FileRole::misc:
        header["recordCount"] = db::wordAt(h, 3);
        return ", record count " + std::to_string(db::wordAt(h, 3));
      case db::FileRole::index: {
        // One byte holds two values: the low seven bits are the length and the top bit is the
        // surname switch. A byte of 156 gives a length of 28 with the switch on.
        const int lengthByte = h[1] & 0x7F;
        header["headerLength"] = lengthByte;
        header["headerSlots"] = db::indexHeaderSlots(lengthByte);
        header["useHusbandSurname"] = h[1] >= 128;
        header["personCount"] = db::wordAt(h, 12);
        return ", header of " + std::to_string(lengthByte) + " bytes (" +
               std::to_string(db::indexHeaderSlots(lengthByte)) + " slots), husband's surname " +
               (h[1] >= 128 ? "on" : "off") + ", person count " + std::to_string(db::wordAt(h, 12));
      }
      case db::FileRole::select: {
        // The two words are added as int, so a total such as 20000 + 20000 = 40000 does not wrap
        // at 16 bits.
        const int count = db::wordAt(h, 15) + db::wordAt(h, 19);
        header["formatCode"] = h[1];
        header["personCount"] = db::wordAt(h, 13);
        header["selectedCount"] = count;
        // Goes into the JSON only; the text line leaves it out.
        header["flagRecordOffset"] = h[12];
        return ", format code " + std::to_string(h[1]) + ", person count " +
               std::to_string(db::wordAt(h, 13)) + ", " + std::to_string(count) + " selected";
      }
    }
    return {};
  }

  // F4's opener of the file, taken into the database on success.
  std::optional<platform::Fault> open(db::FileRole role) {
    platform::FileTable& files = source_.files();
    const std::string& name = source_.name(role);
    switch (role) {
      case db::FileRole::name: {
        auto r = db::openName(files, name);
        if (!r) return r.fault();
        db_.take(*r);
        // A name file that opens but counts nobody is turned into a fault, so run skips the
        // remaining files and the walks.
        if (db_.personCount <= 0) return db::faultOf(role, name, platform::FaultKind::noRecords);
        return std::nullopt;
      }
      case db::FileRole::address: {
        auto r = db::openAddress(files, name, db_);
        if (!r) return r.fault();
        db_.take(*r);
        return std::nullopt;
      }
      case db::FileRole::misc: {
        auto r = db::openMisc(files, name, db_);
        if (!r) return r.fault();
        db_.take(*r);
        return std::nullopt;
      }
      case db::FileRole::index: {
        auto r = db::openIndex(files, name, db_);
        if (!r) return r.fault();
        db_.take(*r);
        return std::nullopt;
      }
      case db::FileRole::select: {
        auto r = db::readSelection(files, name, db_);
        if (!r) return r.fault();
        std::int64_t flagged = 0;
        // Entry 0 is passed over because persons count from 1, and the table's size bounds the
        // loop even if totalCount is larger. With a table of 0, 1, 0, 2 and a totalCount of 3, two
        // persons are flagged.
        for (std::size_t p = 1; p < r->table.size() && p <= static_cast<std::size_t>(r->totalCount);
             ++p)
          flagged += r->table[p] > 0 ? 1 : 0;
        const std::int32_t counted = r->selectedCount;
        const std::optional<platform::Fault> cut = r->cutShort;
        // A mismatch is only reported as a line and does not count as a stop.
        if (flagged != counted)
          line(source_.displayPath(role), "the flags select " + std::to_string(flagged) +
                                              " persons; the header counts " +
                                              std::to_string(counted));
        // A selection cut short still arrives as a successful read, so its fault is returned here,
        // after the flags that were read have been compared.
        if (cut) return cut;
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // What the export will treat as absent or skip, by kind.
  void skipped(bool addressOk, bool miscOk) {
    // A file whose opener failed is passed as null, which makes take count only the negative
    // references to it.
    const platform::RecordFile* misc = miscOk ? db_.miscFile : nullptr;
    const platform::RecordFile* address = addressOk ? db_.addressFile : nullptr;
    std::int64_t personsPastEnd = 0;
    RefCount places{"placesRef"}, marriages{"marriageRef"}, addresses{"addressRef"},
        coupleAddresses{"coupleAddressRef"}, marriagePlaces{"marriagePlaceRef"},
        partners{"partner ID"};
    // The counter is wider than the 16-bit person id so that it can step past 32767 and end the
    // loop.
    for (std::int32_t id = 1; id <= db_.personCount; ++id) {
      const auto personId = static_cast<std::int16_t>(id);
      if (!db::holdsPerson(db_, personId)) {
        ++personsPastEnd;
        continue;
      }
      const db::ReadResult<db::PersonView> person = db::readPersonView(db_, personId);
      // A failed read ends the walk, but the counts gathered so far are still reported below.
      if (!person.ok) break;
      places.take(person.record.placesRef, misc);
      marriages.take(person.record.marriageRef, misc);
      addresses.take(person.record.addressRef, address);
      // The marriage record lies in the misc file, so it can be followed only when that file is
      // open and the reference is above 0.
      if (misc == nullptr || person.record.marriageRef <= 0) continue;
      const db::ReadResult<db::MarriageView> m =
          db::readMarriageView(db_, person.record.marriageRef);
      // An unreadable or absent marriage passes over this person's marriage only, and the walk
      // goes on. A marriage that two persons refer to is read for both, so its bad references
      // count twice: the totals are of references met, not of distinct records.
      if (!m.ok || !m.present) continue;
      coupleAddresses.take(m.record.coupleAddressRef, address);
      marriagePlaces.take(m.record.marriagePlaceRef, misc);
      // Partner ids point back into the name file, so they are measured against it.
      partners.take(m.record.partner1Id, db_.nameFile);
      partners.take(m.record.partner2Id, db_.nameFile);
    }
    Json skips = Json::object();
    const std::string namePath = source_.displayPath(db::FileRole::name);
    skips["personsPastEnd"] = personsPastEnd;
    if (personsPastEnd > 0)
      line(namePath, std::to_string(personsPastEnd) +
                         " persons of the person count lie past the end of the file: skipped");
    Json refs = Json::object();
    for (const RefCount* r :
         {&places, &marriages, &addresses, &coupleAddresses, &marriagePlaces, &partners}) {
      // Both counts go into the JSON even when they are 0, while the text lines below appear only
      // for counts above 0.
      refs[r->name] = {{"pastEnd", r->pastEnd}, {"belowZero", r->belowZero}};
      if (r->pastEnd > 0)
        report_.lines.push_back(std::to_string(r->pastEnd) + " " + r->name +
                                " past the end of its file: taken as none");
      if (r->belowZero > 0)
        report_.lines.push_back(std::to_string(r->belowZero) + " " + r->name +
                                " below 0: taken as none");
    }
    skips["references"] = std::move(refs);
    if (db_.indexFile != nullptr) indexEntries(skips);
    json_["skipped"] = std::move(skips);
  }

  // The INDEX entries F4 would skip: past the end, or naming nobody.
  void indexEntries(Json& skips) {
    std::int64_t pastEnd = 0, nobody = 0;
    for (std::int32_t k = 1; k <= db_.personCount; ++k) {
      // No position is passed, so the entries come in sequence from where the last call left off;
      // k only limits how many are read.
      const db::ReadResult<std::int16_t> entry = db::nextIndexEntry(db_);
      if (!entry.ok) break;
      if (!entry.present)
        ++pastEnd;
      else if (entry.record < 1 || entry.record > db_.personCount ||
               !db::holdsPerson(db_, entry.record))
        ++nobody;
    }
    skips["indexEntriesPastEnd"] = pastEnd;
    skips["indexEntriesNamingNobody"] = nobody;
    const std::string indexPath = source_.displayPath(db::FileRole::index);
    if (pastEnd > 0)
      line(indexPath, std::to_string(pastEnd) + " entries past the end of the file: skipped");
    if (nobody > 0) line(indexPath, std::to_string(nobody) + " entries naming nobody: skipped");
  }

  // Held by reference, so the source has to outlive the checker.
  DatabaseSource& source_;
  db::Database db_;
  CheckReport report_;
  Json json_ = Json::object();
};

}  // namespace

// A fresh Checker for each call keeps counts, lines and stops of one check out of the next.
CheckReport checkDatabase(DatabaseSource& source) { return Checker(source).run(); }

}  // namespace vestrope::cli
