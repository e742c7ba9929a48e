#include "formats/mailing_export.h"

#include <string>
#include <utility>

#include "mailing/name_line.h"

namespace vestrope::formats {

namespace {

bool addressColumn(exporting::Column column) {
  return column == exporting::Column::phone ||
         (column >= exporting::Column::address1 && column <= exporting::Column::address6);
}

// One label's line: the builder's columns into the run's format, the
// telephone and address taken from another person's own line where the
// label has that person's address, and the name line at the end.
class MailingLine final : public exporting::LineFormat {
 public:
  explicit MailingLine(exporting::LineFormat& inner) : inner_(inner) {}

  std::string nameLine;
  // The own line whose address the label has, or null for the builder's.
  const mailing::CapturedLine* address = nullptr;

  void beginLine() override { inner_.beginLine(); }
  void number(exporting::Column column, std::int16_t value) override {
    inner_.number(column, value);
  }
  void text(exporting::Column column, std::string_view value) override {
    if (address != nullptr && addressColumn(column))
      replaced(column);
    else
      inner_.text(column, value);
  }
  void date(exporting::Column column, const db::StoredDate& value) override {
    inner_.date(column, value);
  }
  void emptyText(exporting::Column column) override {
    if (address != nullptr && addressColumn(column))
      replaced(column);
    else
      inner_.emptyText(column);
  }
  void endLine() override {
    inner_.shownText(exporting::Column::nameLine, nameLine);
    inner_.endLine();
  }
  std::string_view lineBytes() const override { return inner_.lineBytes(); }

 private:
  void replaced(exporting::Column column) {
    const std::string_view value = address->bytes(column);
    if (value.empty())
      inner_.emptyText(column);
    else
      inner_.text(column, value);
  }
  exporting::LineFormat& inner_;
};

// The run's selection emptied, so that a line is built with no spouse
// but the label's partner selected; given back as it was.
class LabelSelection {
 public:
  explicit LabelSelection(db::Database& db) : db_(db), saved_(db.selectionTable) {
    db_.selectionTable.assign(saved_.size(), 0);
  }
  ~LabelSelection() { db_.selectionTable = std::move(saved_); }
  LabelSelection(const LabelSelection&) = delete;
  LabelSelection& operator=(const LabelSelection&) = delete;

  void set(std::int16_t id, std::int16_t value) {
    if (id > 0 && static_cast<std::size_t>(id) < db_.selectionTable.size())
      db_.selectionTable[static_cast<std::size_t>(id)] = value;
  }

 private:
  db::Database& db_;
  std::vector<std::int16_t> saved_;
};

}  // namespace

std::vector<exporting::Column> mailingColumns(db::Database& db,
                                              const exporting::ExportFlags& flags) {
  std::vector<exporting::Column> columns = exporting::ExportLineBuilder(db, flags).columns();
  columns.push_back(exporting::Column::nameLine);
  return columns;
}

MailingResult exportMailing(db::Database& db, exporting::ExportOrder order, const MailingRun& run,
                            exporting::LineFormat& format, exporting::LineSink& out) {
  MailingResult result;
  mailing::LabelRules rules;
  rules.combineCouples = run.flags.combineCouples;
  rules.husbandSurname = run.flags.husbandSurname;
  rules.living = run.living;
  // No width: a couple's two names always stand on one line.
  mailing::LabelSet set = mailing::makeLabels(db, order, rules, nullptr, nullptr);
  result.counts = set.counts;
  result.listed = std::move(set.listed);
  if (set.fault) {
    result.fault = set.fault;
    return result;
  }

  const std::vector<exporting::Column> columns = mailingColumns(db, run.flags);
  if (platform::WriteStatus written = out.write(format.head(columns)); !written) {
    result.fault = exporting::exportFileFault(written);
    return result;
  }
  MailingLine line(format);
  exporting::ExportLineBuilder builder(db, run.flags, line);
  // A partner's own line, for the address a label may have from it.
  exporting::ExportFlags own = run.flags;
  own.combineCouples = false;
  mailing::CapturedLine partnerLine;
  exporting::ExportLineBuilder partnerBuilder(db, own, partnerLine);
  auto readFailed = [&](db::FileRole role) {
    result.fault = exporting::readFault(db, role);
    return result;
  };

  LabelSelection selection(db);
  for (const mailing::Label& label : set.labels) {
    const db::ReadResult<db::PersonView> person = db::readPersonView(db, label.id);
    if (!person.ok) return readFailed(db::FileRole::name);
    selection.set(label.id, 1);
    selection.set(label.partnerId, 1);
    line.nameLine = label.lines.empty() ? std::string() : label.lines.front();
    line.address = nullptr;
    exporting::ExportLineBuilder::Outcome outcome = builder.build(person.record);
    // F4 folds a wife into her husband's line; a label of two women is
    // made at the first, whose own line it then has.
    if (outcome == exporting::ExportLineBuilder::Outcome::folded) {
      selection.set(label.partnerId, 0);
      outcome = builder.build(person.record);
    }
    if (outcome == exporting::ExportLineBuilder::Outcome::fault)
      return readFailed(builder.faultRole());
    // The label has the partner's address when its person has none.
    if (label.partnerId != 0 && run.flags.withAddress &&
        builder.lineCounts()[exporting::counter::addresses] == 0) {
      const db::ReadResult<db::PersonView> partner = db::readPersonView(db, label.partnerId);
      if (!partner.ok) return readFailed(db::FileRole::name);
      if (partnerBuilder.build(partner.record) == exporting::ExportLineBuilder::Outcome::fault)
        return readFailed(partnerBuilder.faultRole());
      if (partnerBuilder.lineCounts()[exporting::counter::addresses] > 0) {
        line.address = &partnerLine;
        if (builder.build(person.record) == exporting::ExportLineBuilder::Outcome::fault)
          return readFailed(builder.faultRole());
      }
    }
    selection.set(label.id, 0);
    selection.set(label.partnerId, 0);
    if (platform::WriteStatus written = out.write(builder.lineBytes()); !written) {
      result.fault = exporting::exportFileFault(written);
      return result;
    }
  }
  platform::WriteStatus written = out.write(format.tail());
  if (written) written = out.finish();
  if (!written) result.fault = exporting::exportFileFault(written);
  return result;
}

}  // namespace vestrope::formats
