#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "export/export_run.h"
#include "mailing/label_template.h"
#include "mailing/living.h"
#include "mailing/name_line.h"
#include "platform/machine/fault.h"

// Who gets a label and what it says: F4's lines (titles, the husband's
// surname, couples, the most recent address) with a mailing's rules on
// top: nobody lost and nobody twice, the living only, an address needed.
namespace vestrope::mailing {

// How a couple whose wife takes her husband's surname is named.
enum class CoupleNames {
  husband,  // "Mr. & Mrs. John Smith", as the title says
  both,     // "Mr. & Mrs. John & Mary Smith"
};

struct LabelRules {
  // F4's option 7 and option 6 (--no-couples, --own-surnames).
  bool combineCouples = true;
  bool husbandSurname = true;
  LivingRule living;
  CoupleNames names = CoupleNames::husband;
};

// Whether a name line fits the width of one label as it will be set.
using LineFits = std::function<bool(std::string_view line)>;

struct Label {
  // The person the label is made at (its place in the run's order), and
  // the other person it names, 0 for none.
  std::int16_t id = 0;
  std::int16_t partnerId = 0;
  std::vector<std::string> lines;
  // The label's name line whole, as messages name the label; how many of
  // the first lines hold it, and the names it is made of, to break it
  // again for another width (none with a --template's lines).
  std::string name;
  std::size_t nameLines = 0;
  std::vector<NameParts> names;
};

// The name line of one person, or of two joined by " & ", on as many
// lines as it needs to fit: whole when it fits; else a couple's line
// breaks after its "&" (the first name's line ending in "&"); a name that
// is still too wide breaks between words, as many on each line as fit,
// the title and the surname each kept whole. A word too wide alone stands
// on a line of its own (the drawing sets it smaller, and cuts it only
// below the smallest size).
std::vector<std::string> nameLines(const std::vector<NameParts>& names, const LineFits& fits);

// Why a person is listed under -v.
enum class Listing {
  deceased,
  withoutAddress,
  // Two persons named on one label.
  coupleCombined,
  // A person whom F4's rule would have put on a couple's line, who has a
  // label alone (an earlier wife, a partner of someone deceased).
  ownLabel,
};

// The words -v lists a person under ("deceased", "couple combined").
std::string_view listingWords(Listing why);

struct Listed {
  Listing why;
  std::int16_t id = 0;
  std::string name;
};

struct LabelCounts {
  int labels = 0;
  int deceased = 0;
  int withoutAddress = 0;
  int couplesCombined = 0;
  int ownLabels = 0;
};

struct LabelSet {
  std::vector<Label> labels;
  LabelCounts counts;
  std::vector<Listed> listed;
  // A read fault of a database file; the labels before it are kept.
  std::optional<platform::Fault> fault;
};

// Every selected person of the database in the run's order (the INDEX
// file taken into `db` and positioned at its first entry, for index
// order), made into labels. `lineTemplate` null: the name line and the
// address parts that are not empty. `fits` decides whether a couple's two
// name lines may stand on one line.
LabelSet makeLabels(db::Database& db, exporting::ExportOrder order, const LabelRules& rules,
                    const LabelTemplate* lineTemplate, const LineFits& fits);

}  // namespace vestrope::mailing
