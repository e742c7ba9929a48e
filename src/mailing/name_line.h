#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "export/export_columns.h"
#include "export/export_line.h"

namespace vestrope::mailing {

// A value of the database as the MailMerge file holds it (cut at its
// first double blank, as F4 cuts it), in UTF-8 through the suite's code
// page 437 table, control bytes as the screen shows them.
std::string mailingText(std::string_view stored);

// `text` without the blanks at its start and end.
std::string_view trimBlanks(std::string_view text);

// The parts of a name line, in UTF-8.
struct NameParts {
  std::string title;
  std::string givenNames;
  std::string surname;
};

// Title, given names and surname with one blank between them, each
// without blanks at its ends; an empty part leaves no blank ("Miss Ann
// Brown", "Alex Roe").
std::string nameLine(const NameParts& name);

// The values of one line that F4's rule writes, as the line builder hands
// them out: texts as stored bytes, already cut as the file cuts them.
class CapturedLine final : public exporting::LineFormat {
 public:
  void beginLine() override;
  void number(exporting::Column column, std::int16_t value) override;
  void text(exporting::Column column, std::string_view value) override;
  void date(exporting::Column column, const db::StoredDate& value) override;
  void emptyText(exporting::Column column) override;
  void endLine() override {}

  std::string_view bytes(exporting::Column column) const { return texts_[index(column)]; }
  std::int16_t numberOf(exporting::Column column) const { return numbers_[index(column)]; }
  // The column's value in UTF-8 (mailingText).
  std::string shown(exporting::Column column) const;

 private:
  static std::size_t index(exporting::Column column) { return static_cast<std::size_t>(column); }
  std::array<std::string, exporting::kColumnCount> texts_;
  std::array<std::int16_t, exporting::kColumnCount> numbers_{};
};

// A person's own line as F4's rule writes it with couples not combined:
// the title and surname it gives, and the address it chooses.
struct OwnLine {
  std::int16_t id = 0;
  NameParts name;
  // The MailMerge value of the chosen address's telephone, empty with none.
  std::string phone;
  // address1 to address6; address6 is empty in layout 1.
  std::array<std::string, 6> address;
  bool addressChosen = false;
  // The most recent marriage's spouse, 0 with none.
  std::int16_t spouseId = 0;

  std::string line() const { return nameLine(name); }
};

// Makes persons' own lines with the export core's line builder, so that
// the titles, surnames and addresses are F4's to the byte.
class OwnLines {
 public:
  OwnLines(db::Database& db, bool husbandSurname);
  OwnLines(const OwnLines&) = delete;
  OwnLines& operator=(const OwnLines&) = delete;

  // None on a read error of a database file (faultRole() names it).
  std::optional<OwnLine> of(const db::PersonView& person);
  db::FileRole faultRole() const { return builder_.faultRole(); }

 private:
  CapturedLine captured_;
  exporting::ExportLineBuilder builder_;
};

// Turns the values of a line the builder captured into an OwnLine.
OwnLine ownLineOf(const CapturedLine& captured, bool addressChosen);

// Flags of a builder whose lines carry every value a mailing needs.
exporting::ExportFlags mailingFlags(bool husbandSurname, bool combineCouples);

}  // namespace vestrope::mailing
