// The sheets and paper ids this program knows without the template
// database.

#include <string>
#include <string_view>

#include "labels/sheet_template.h"

namespace vestrope::labels {

namespace {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

// Holds a small set of label sheets and paper sizes as constants and turns them into SheetDatabase
// contents. The constructor converts the paper table to points. addBuiltIns has a second database
// read the XML text and then moves the resulting sheets into its own. builtIn puts the two steps
// together for a caller who wants a database made from these constants alone. The papers come
// first on purpose: the XML names its sizes by id, and both ids it uses, A4 and US-Letter, are
// rows of the table.
constexpr std::string_view kBuiltInFile = "built-in";

// The sheets this program knows without the template database, as the
// database describes them (the numbers are its numbers).
constexpr std::string_view kBuiltInXml = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Avery" part="5160" size="US-Letter" _description="Address Labels">
    <Label-rectangle id="0" width="2.625in" height="1in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="3" ny="10" x0="0.15625in" y0="0.5in" dx="2.78125in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5161" size="US-Letter" _description="Address Labels">
    <Label-rectangle id="0" width="4in" height="1in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="2" ny="10" x0="0.15625in" y0="0.5in" dx="4.1875in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5162" size="US-Letter" _description="Address Labels">
    <Label-rectangle id="0" width="4in" height="1.333333333in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="2" ny="7" x0="0.15625in" y0="0.833333333in" dx="4.1875in" dy="1.333333333in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5163" size="US-Letter" _description="Shipping Labels">
    <Label-rectangle id="0" width="4in" height="2in" round="0.125in">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="5" x0="0.1625in" y0="0.5in" dx="4.1875in" dy="2in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5164" size="US-Letter" _description="Shipping Labels">
    <Label-rectangle id="0" width="4in" height="3.333333333in" round="0.125in">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="3" x0="0.15625in" y0="0.5in" dx="4.1875in" dy="3.333333333in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7160" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="181.4" height="108.0" round="5">
      <Markup-margin size="5"/>
      <Layout nx="3" ny="7" x0="21.2" y0="43.9" dx="187.2" dy="108.0"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7161" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="180.2" height="132.6" round="7">
      <Markup-margin size="5"/>
      <Layout nx="3" ny="6" x0="21" y0="23" dx="186.9" dy="132.5"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7162" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="280.9" height="96.1" round="5">
      <Markup-margin size="5"/>
      <Layout nx="2" ny="8" x0="11.3" y0="36.8" dx="290.5" dy="96.1"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7163" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="280.9" height="108" round="5">
      <Markup-margin size="5"/>
      <Layout nx="2" ny="7" x0="9.5" y0="43" dx="292" dy="108"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7165" size="A4" _description="Address Labels">
    <Label-rectangle id="0" width="280.8pt" height="191.991pt" round="0pt">
      <Markup-margin size="5.66929pt"/>
      <Layout nx="2" ny="4" x0="13.2378pt" y0="36.9638pt" dx="288.113pt" dy="191.991pt"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)";

// One paper as its standard gives it: width and height are in inches when `inches` is set,
// otherwise in millimetres. The rows of kPapers are filled by position, so the order of these
// fields must not change without them.
struct PaperRow {
  const char* id;
  const char* pwg;
  double width;
  double height;
  bool inches;
};

// The paper ids templates use, for a database without its paper file.
constexpr PaperRow kPapers[] = {
    {"A4", "iso_a4", 210, 297, false},       {"US-Letter", "na_letter", 8.5, 11, true},
    {"US-Legal", "na_legal", 8.5, 14, true}, {"A3", "iso_a3", 297, 420, false},
    {"A5", "iso_a5", 148, 210, false},       {"A6", "iso_a6", 105, 148, false},
    {"B4", "iso_b4", 250, 353, false},       {"B5", "iso_b5", 176, 250, false},
    {"SRA3", "iso_sra3", 320, 450, false},   {"number10", "na_number-10", 4.125, 9.5, true},
    {"c5", "iso_c5", 162, 229, false},       {"c6", "iso_c6", 114, 162, false},
    {"dl", "iso_dl", 110, 220, false},       {"US-Executive", "na_executive", 7.25, 10.5, true},
};

}  // namespace

// Must not call addBuiltIns: that method constructs a SheetDatabase itself, and the two would call
// each other without end.
SheetDatabase::SheetDatabase() {
  for (const PaperRow& row : kPapers) {
    // Sizes are stored in points whatever the row's unit; at 72 points to the inch US-Letter, 8.5
    // by 11, becomes 612 by 792. The inches flag is kept beside them, since the converted numbers
    // no longer tell which unit the paper is named in.
    const double unit = row.inches ? kPointsPerInch : kPointsPerMm;
    papers_.push_back({row.id, row.pwg, row.width * unit, row.height * unit, row.inches});
  }
}

// Reads into a database of its own, so that only the sheets reach this one, each through add, and
// the loop never walks the list that add works on.
void SheetDatabase::addBuiltIns() {
  SheetDatabase builtIns;
  // kBuiltInFile stands where a template file's name would.
  builtIns.readTemplates(std::string(kBuiltInFile), kBuiltInXml);
  // The sheets are moved out, which is harmless because builtIns ends with this call.
  for (SheetTemplate& sheet : builtIns.sheets_) add(std::move(sheet));
}

// Needs no file: the papers come from the constructor and the sheets from kBuiltInXml.
SheetDatabase SheetDatabase::builtIn() {
  SheetDatabase db;
  db.addBuiltIns();
  return db;
}

}  // namespace vestrope::labels
