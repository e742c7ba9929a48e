/*
 * Turns the selected persons of a run into mailing labels, one for a person alone or one for a
 * living couple, and counts and lists the special cases. makeLabels() sets up a LabelMaker for a
 * single call of run(), which takes the deceased out of the selection, then walks the order and
 * passes the living to single() or pair(). Both end in put(), which refuses a name without an
 * address and otherwise stores the label. The selection table is shared with the builder of couple
 * lines, so it stays changed until run() ends. A read fault stops the walk but keeps the labels
 * made so far.
 */
#include "mailing/label_rules.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "export/export_line.h"
#include "mailing/name_line.h"

namespace vestrope::mailing {

namespace {

// The run's selection with the deceased taken out, so that the line
// builder neither folds a person into a deceased partner's line nor makes
// a couple line with one; the selection is given back as it was.
class LivingSelection {
 public:
  // The copy is taken before anything is cleared, and the destructor moves it back on every way
  // out of run(), early returns included.
  explicit LivingSelection(db::Database& db) : db_(db), saved_(db.selectionTable) {}
  ~LivingSelection() { db_.selectionTable = std::move(saved_); }
  LivingSelection(const LivingSelection&) = delete;
  LivingSelection& operator=(const LivingSelection&) = delete;

  // Asks the saved copy, not the table in use, so a person taken out by leaveOut() still counts as
  // selected here. This lets run() list the deceased and lets single() notice a partner who was
  // dropped.
  bool wasSelected(std::int32_t id) const {
    return id >= 1 && id <= db_.personCount && static_cast<std::size_t>(id) < saved_.size() &&
           saved_[static_cast<std::size_t>(id)] > 0;
  }
  // Does no range check of its own: run() passes ids that wasSelected() has accepted.
  void leaveOut(std::int16_t id) { db_.selectionTable[static_cast<std::size_t>(id)] = 0; }

 private:
  db::Database& db_;
  std::vector<std::int16_t> saved_;
};

struct Person {
  db::PersonView view;
  exporting::MostRecentMarriage marriage;
};

// Holds the state of one run. run() moves set_ out when it returns, so a maker serves for one run.
class LabelMaker {
 public:
  LabelMaker(db::Database& db, const LabelRules& rules, const LabelTemplate* lineTemplate,
             const LineFits& fits)
      : db_(db),
        rules_(rules),
        template_(lineTemplate),
        fits_(fits),
        own_(db, rules.husbandSurname),
        ownSurnames_(db, false),
        couples_(db, mailingFlags(rules.husbandSurname, true), captured_) {}

  LabelSet run(exporting::ExportOrder order);

 private:
  static constexpr std::int32_t kNotInOrder = std::numeric_limits<std::int32_t>::max();

  // Returns false so that a caller can record the fault and give up in one statement.
  bool fail(db::FileRole role) {
    set_.fault = exporting::readFault(db_, role);
    return false;
  }
  // The person and the most recent marriage; false on a fault, present
  // false for a person the NAME file does not hold.
  bool read(std::int16_t id, Person& person, bool& present);
  bool ownLine(const Person& person, OwnLine& line, bool ownSurname = false);
  // The living partner of a marriage both most recent marriages name, not
  // a divorce, when couples are combined; 0 for none.
  bool partnerOf(const Person& person, std::int16_t& partnerId);
  bool single(const Person& person);
  bool pair(const Person& first, const Person& second);
  void put(std::int16_t id, std::int16_t partnerId, const std::string& name,
           const std::vector<NameParts>& names, const LabelFields& fields, bool addressChosen);
  void list(Listing why, std::int16_t id, std::string name) {
    set_.listed.push_back({why, id, std::move(name)});
  }

  db::Database& db_;
  const LabelRules& rules_;
  const LabelTemplate* template_;
  const LineFits& fits_;
  OwnLines own_;
  // Two persons named side by side each have their own surname.
  OwnLines ownSurnames_;
  // Must stay declared above couples_, which is constructed with it, as members are initialised in
  // the order of their declaration. pair() reads the columns from here after couples_.build().
  CapturedLine captured_;
  exporting::ExportLineBuilder couples_;
  std::vector<std::int32_t> position_;
  std::vector<bool> done_;
  // Points at a local object of run(), so single() may be called only from within run().
  const LivingSelection* living_ = nullptr;
  LabelSet set_;
};

// A person who is not present gives true and leaves `person` as it was, so `present` has to be
// known before `person` is used.
bool LabelMaker::read(std::int16_t id, Person& person, bool& present) {
  db::ReadResult<db::PersonView> read = db::readPersonView(db_, id);
  if (!read.ok) return fail(db::FileRole::name);
  present = read.present;
  if (!present) return true;
  person.view = read.record;
  person.marriage = {};
  if (!exporting::findMostRecentMarriage(db_, person.view, person.marriage))
    return fail(db::FileRole::misc);
  return true;
}

bool LabelMaker::ownLine(const Person& person, OwnLine& line, bool ownSurname) {
  OwnLines& lines = ownSurname ? ownSurnames_ : own_;
  std::optional<OwnLine> made = lines.of(person.view);
  if (!made) return fail(lines.faultRole());
  line = std::move(*made);
  return true;
}

// Both sides must name each other. If 7's most recent marriage names 5, but 5's names 9, then 7
// gets partner 0 and a label alone. Zero is a normal result; false means a read fault.
bool LabelMaker::partnerOf(const Person& person, std::int16_t& partnerId) {
  partnerId = 0;
  const exporting::MostRecentMarriage& m = person.marriage;
  if (!rules_.combineCouples || !m.married || m.divorced || m.spouseId <= 0) return true;
  // Looks at the table in use, where run() has already cleared the deceased, so a deceased partner
  // ends the search here.
  if (!db::isSelected(db_, m.spouseId)) return true;
  Person spouse;
  bool present = false;
  if (!read(m.spouseId, spouse, present)) return false;
  if (present && !spouse.marriage.divorced && spouse.marriage.spouseId == person.view.personId)
    partnerId = m.spouseId;
  return true;
}

void LabelMaker::put(std::int16_t id, std::int16_t partnerId, const std::string& name,
                     const std::vector<NameParts>& names, const LabelFields& fields,
                     bool addressChosen) {
  // Comes before the couple is counted, so a couple without an address appears under
  // withoutAddress and not as combined.
  if (!addressChosen) {
    ++set_.counts.withoutAddress;
    list(Listing::withoutAddress, id, name);
    return;
  }
  Label label{id, partnerId, {}, name, 0, {}};
  if (template_ != nullptr) {
    label.lines = template_->fill(fields);
  } else {
    label.lines = nameLines(names, fits_);
    // Taken before the address parts follow, so that it covers the name alone. With a template it
    // stays 0 and `names` stays empty.
    label.nameLines = label.lines.size();
    label.names = names;
    for (const std::string& part : fields.address)
      if (!trimBlanks(part).empty()) label.lines.emplace_back(trimBlanks(part));
  }
  if (partnerId != 0) {
    ++set_.counts.couplesCombined;
    list(Listing::coupleCombined, id, name);
  }
  ++set_.counts.labels;
  set_.labels.push_back(std::move(label));
}

LabelFields fieldsOf(const OwnLine& line) {
  LabelFields f;
  f.title = line.name.title;
  f.given = line.name.givenNames;
  f.surname = line.name.surname;
  f.phone = line.phone;
  f.address = line.address;
  f.id = line.id;
  return f;
}

// Suppose 5 and 7 are married and 5 is deceased: partnerOf() finds no partner for 7, yet
// wasSelected(5) is still true, so 7 is counted and listed as having a label of their own.
bool LabelMaker::single(const Person& person) {
  OwnLine line;
  if (!ownLine(person, line)) return false;
  const exporting::MostRecentMarriage& m = person.marriage;
  // F4 would have folded this person into a couple's line, or made one.
  if (rules_.combineCouples && m.married && !m.divorced && m.spouseId > 0 &&
      living_->wasSelected(m.spouseId)) {
    ++set_.counts.ownLabels;
    list(Listing::ownLabel, line.id, line.line());
  }
  put(line.id, 0, line.line(), {line.name}, fieldsOf(line), line.addressChosen);
  return true;
}

// The label is made at `first`, whose id and names fill the fields. Address and phone are taken
// together from one person, `first` if an address was chosen there and `second` otherwise, so that
// they belong to each other.
bool LabelMaker::pair(const Person& first, const Person& second) {
  OwnLine a;
  OwnLine b;
  if (!ownLine(first, a, true) || !ownLine(second, b, true)) return false;
  LabelFields fields = fieldsOf(a.addressChosen ? a : b);
  fields.title = a.name.title;
  fields.given = a.name.givenNames;
  fields.surname = a.name.surname;
  fields.spouseGiven = b.name.givenNames;
  fields.id = a.id;
  const bool addressChosen = a.addressChosen || b.addressChosen;

  // A wife who takes her husband's surname is named on F4's couple line.
  const db::PersonView& wife = second.view;
  // Relies on the man being passed first, which run() sees to when just one of the two is a man.
  // Pairs that fail this test are named side by side, each with their own surname.
  if (first.view.sex == 'M' && wife.sex == 'F' && !wife.keepsOwnSurname() &&
      rules_.husbandSurname) {
    if (couples_.build(first.view) != exporting::ExportLineBuilder::Outcome::line)
      return fail(couples_.faultRole());
    std::vector<NameParts> names = {{captured_.shown(exporting::Column::title),
                                     captured_.shown(exporting::Column::givenNames),
                                     captured_.shown(exporting::Column::surname)}};
    // Replaces the man's own title with the one from the couple line, so a template's title field
    // has it under either CoupleNames value.
    fields.title = names[0].title;
    if (rules_.names == CoupleNames::both) {
      std::string wifeGiven(trimBlanks(captured_.shown(exporting::Column::spouseGivenNames)));
      // "Mr. & Mrs. John & Mary Smith": the husband's part, then the
      // wife's given names with the surname.
      if (!wifeGiven.empty())
        names = {{names[0].title, names[0].givenNames, ""},
                 {"", std::move(wifeGiven), names[0].surname}};
    }
    std::string line = nameLine(names[0]);
    if (names.size() > 1) line += " & " + nameLine(names[1]);
    put(a.id, b.id, line, names, fields, addressChosen);
    return true;
  }
  const std::string joined = a.line() + " & " + b.line();
  put(a.id, b.id, joined, {a.name, b.name}, fields, addressChosen);
  return true;
}

// done_ marks the ids already dealt with, and position_ tells whether an id occurs in the order at
// all. Each return moves set_ out before `living` goes out of scope and restores the selection.
LabelSet LabelMaker::run(exporting::ExportOrder order) {
  std::optional<platform::Fault> indexFault;
  // Called before LivingSelection is set up, so the order is drawn up while the selection is still
  // whole.
  const std::vector<std::int16_t> persons = exporting::runOrder(db_, order, indexFault);
  LivingSelection living(db_);
  living_ = &living;
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(db_.personCount, 0));
  // Ids start at 1 and index these tables directly, so entries 1 to n must exist. The first place
  // of an id is kept: for the order 4, 2, 4, position_[4] is 0 and position_[2] is 1.
  position_.assign(n + 2, kNotInOrder);
  done_.assign(n + 2, false);
  for (std::size_t s = 0; s < persons.size(); ++s) {
    const std::int16_t id = persons[s];
    if (id >= 1 && static_cast<std::size_t>(id) <= n &&
        position_[static_cast<std::size_t>(id)] == kNotInOrder)
      position_[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(s);
  }

  // The deceased first, so that nobody is paired with one.
  std::vector<bool> deceased(n + 2, false);
  for (std::size_t id = 1; id <= n; ++id) {
    if (!living.wasSelected(static_cast<std::int32_t>(id))) continue;
    db::ReadResult<db::PersonView> read = db::readPersonView(db_, static_cast<std::int16_t>(id));
    if (!read.ok) {
      fail(db::FileRole::name);
      return std::move(set_);
    }
    if (read.present && countsAsDeceased(read.record, rules_.living)) {
      deceased[id] = true;
      living.leaveOut(static_cast<std::int16_t>(id));
    }
  }

  for (const std::int16_t id : persons) {
    // Also keeps the id between 1 and personCount, which the table lookups below depend on.
    if (!living.wasSelected(id)) continue;
    const auto at = static_cast<std::size_t>(id);
    // An INDEX file may name a person twice; a label names her once.
    if (done_[at]) continue;
    Person person;
    bool present = false;
    if (!read(id, person, present)) return std::move(set_);
    if (!present) continue;
    done_[at] = true;
    if (deceased[at]) {
      OwnLine line;
      if (!ownLine(person, line)) return std::move(set_);
      ++set_.counts.deceased;
      list(Listing::deceased, id, line.line());
      continue;
    }
    std::int16_t partnerId = 0;
    if (!partnerOf(person, partnerId)) return std::move(set_);
    if (partnerId == 0) {
      if (!single(person)) return std::move(set_);
      continue;
    }
    // partnerOf() has just found this record present, so `present` is not tested again.
    Person partner;
    if (!read(partnerId, partner, present)) return std::move(set_);
    // A man and a woman, or a man and a person of another sex value: at
    // the man's place, where F4 writes the couple line; two men or two
    // women: at the first of the two.
    const bool man = person.view.sex == 'M';
    const bool partnerMan = partner.view.sex == 'M';
    const bool partnerComes = position_[static_cast<std::size_t>(partnerId)] != kNotInOrder &&
                              !done_[static_cast<std::size_t>(partnerId)];
    // The person here is not a man and the partner is a man still to come, so the label waits for
    // his place. In the order 7, 5 with 5 the man, 7 is unmarked and passed over, then 5 makes the
    // label for both. If he is not in the order, the label is made here.
    if (man != partnerMan && partnerMan && partnerComes) {
      done_[at] = false;
      continue;
    }
    // Set whatever pair() does with the label, so a partner whose turn comes later is skipped even
    // when the couple had no address.
    done_[static_cast<std::size_t>(partnerId)] = true;
    // The man goes first whichever of the two was reached; two men or two women keep the order in
    // which they were met.
    const bool ok = man != partnerMan && partnerMan ? pair(partner, person) : pair(person, partner);
    if (!ok) return std::move(set_);
  }
  // Reported last, after the persons that runOrder() did return have been worked through. A fault
  // in reading a person has already returned above with its own fault.
  if (indexFault) set_.fault = indexFault;
  return std::move(set_);
}

}  // namespace

std::string_view listingWords(Listing why) {
  switch (why) {
    case Listing::deceased:
      return "deceased";
    case Listing::withoutAddress:
      return "without an address";
    case Listing::coupleCombined:
      return "couple combined";
    case Listing::ownLabel:
      return "a label of their own";
  }
  return "";
}

// Tries three layouts from the widest to the narrowest and returns the first that fits; the last
// one is returned whether or not its single words fit.
std::vector<std::string> nameLines(const std::vector<NameParts>& names, const LineFits& fits) {
  std::vector<std::string> each;
  std::string whole;
  for (const NameParts& name : names) {
    each.push_back(nameLine(name));
    whole += (whole.empty() ? "" : " & ") + each.back();
  }
  // An empty `fits` accepts any line, so the whole name line is then returned at once.
  const auto fit = [&fits](const std::string& line) { return !fits || fits(line); };
  if (fit(whole)) return {whole};
  // Added before the test, so that the width of the "&" is counted too.
  for (std::size_t i = 0; i + 1 < each.size(); ++i) each[i] += " &";
  if (std::all_of(each.begin(), each.end(), fit)) return each;

  // Word by word: the title and the surname are one word each, and the
  // "&" goes with the word before it.
  std::vector<std::string> lines;
  // With room for 12 characters, "Mr. & Mrs." John and Mary Ann Smith become "Mr. & Mrs.", "John
  // &", "Mary Ann" and "Smith": "Mr. & Mrs. John &" has 17 characters and "Mary Ann Smith" has 14.
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::vector<std::string> words;
    const auto add = [&words](std::string_view part, bool split) {
      part = trimBlanks(part);
      while (!part.empty()) {
        const std::size_t end = split ? part.find(' ') : std::string_view::npos;
        words.emplace_back(part.substr(0, end));
        part = end == std::string_view::npos ? std::string_view() : trimBlanks(part.substr(end));
      }
    };
    add(names[i].title, false);
    add(names[i].givenNames, true);
    add(names[i].surname, false);
    // A name of blanks alone adds no line, and words.back() below needs at least one word.
    if (words.empty()) continue;
    if (i + 1 < names.size()) words.back() += " &";
    // The first word is taken without a test, so a word that is too wide still gets its line.
    std::string line = words[0];
    for (std::size_t w = 1; w < words.size(); ++w) {
      std::string longer = line + ' ' + words[w];
      if (fit(longer)) {
        line = std::move(longer);
      } else {
        lines.push_back(std::move(line));
        line = words[w];
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The maker keeps references to `rules` and `fits`, which is sound because it does not outlive
// this call.
LabelSet makeLabels(db::Database& db, exporting::ExportOrder order, const LabelRules& rules,
                    const LabelTemplate* lineTemplate, const LineFits& fits) {
  LabelMaker maker(db, rules, lineTemplate, fits);
  return maker.run(order);
}

}  // namespace vestrope::mailing
