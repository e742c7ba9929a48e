#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "export/export_columns.h"
#include "formats/dates.h"
#include "formats/format.h"

namespace vestrope::formats {

// One object a line of the column names; `array` puts the objects in one
// JSON array (one object a line inside it), otherwise JSON Lines. Texts
// are as the screen shows them, so no string holds a control character.
class JsonFormat final : public exporting::LineFormat {
 public:
  JsonFormat(DateStyle dates, bool array);
  std::string head(std::span<const exporting::Column> columns) override;
  std::string tail() override;
  void beginLine() override;
  void number(exporting::Column column, std::int16_t value) override;
  void text(exporting::Column column, std::string_view value) override;
  void date(exporting::Column column, const db::StoredDate& value) override;
  void emptyText(exporting::Column column) override;
  void shownText(exporting::Column column, std::string_view utf8) override;
  void endLine() override;

 private:
  void member(exporting::Column column);
  DateStyle dates_;
  bool array_;
  bool firstMember_ = true;
  bool anyLine_ = false;
};

// The table's JSON (one array) and JSON Lines.
std::unique_ptr<exporting::LineFormat> makeJson(const FormatChoices& choices);
std::unique_ptr<exporting::LineFormat> makeJsonLines(const FormatChoices& choices);

}  // namespace vestrope::formats
