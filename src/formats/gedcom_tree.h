#pragma once

// The family tree of a database as a genealogy file holds it: the persons
// of a run and the families that join them, every link checked, so that
// whatever the files hold, no link names a person or family left out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/records.h"
#include "export/export_run.h"
#include "mailing/living.h"
#include "platform/machine/fault.h"

namespace vestrope::formats::gedcom {

// What becomes of a person who counts as alive.
enum class Living { shown, privatized, excluded };

struct TreeOptions {
  mailing::LivingRule rule;
  Living living = Living::shown;
};

// A person of the file; the values are the database's, read as the
// file is written.
struct Individual {
  std::int16_t id = 0;
  // Living, under Living::privatized: the name "Living" and the surname,
  // the sex and the links, nothing else.
  bool privatized = false;
  // Index into Tree::families, -1 for none.
  int childOf = -1;
  // The families it is a spouse of: Tree::spousesOf().
  int spousesBegin = 0;
  int spouseCount = 0;
};

struct Family {
  // @F<number>@
  int number = 0;
  // Indices into Tree::individuals, -1 for none.
  int husband = -1;
  int wife = -1;
  // The children: Tree::childrenOf().
  int childrenBegin = 0;
  int childCount = 0;
  // The marriage record's number; 0 for parents without one.
  std::int16_t marriageRef = 0;
  // A partner is living and left out or made private: the marriage's
  // date, place, divorce and address are not told.
  bool privateDetails = false;
};

// A link of the database that the tree leaves out.
enum class DamageKind {
  // A person ID, MISC or ADDRESS record number the file does not hold.
  outOfRange,
  // A parent who is the person.
  selfParent,
  // A parent link that would close a cycle of parents.
  parentCycle,
  // A person's marriage record that does not name the person.
  strayMarriage,
};

struct Damage {
  DamageKind kind = DamageKind::outOfRange;
  // The person whose record holds the link.
  std::int16_t personId = 0;
  // "parent 2 ID", "marriage record", "place record", ...
  std::string_view field;
  // The marriage record the link is in, 0 for the person's own.
  std::int16_t marriageRef = 0;
  // The ID or record number it names.
  std::int32_t value = 0;
};

// One line for -v: "person 12: parent 2 ID 900 is not in the database;
// left out".
std::string describe(const Damage& damage);

struct TreeCounts {
  int living = 0;        // made private or left out
  int emptyRecords = 0;  // person records holding nothing, left out
  int outOfRange = 0;
  int parentLinks = 0;  // self-parents and cycles dropped
  int strayMarriages = 0;
};

struct Tree {
  // In the run's order.
  std::vector<Individual> individuals;
  // In order of their numbers.
  std::vector<Family> families;
  std::vector<Damage> damage;
  TreeCounts counts;
  // The links of all individuals and families, each one's in a run of
  // its own: indices into families (spouses) and individuals (children).
  std::vector<int> spouseLinks;
  std::vector<int> childLinks;

  // Indices into families, in their order.
  std::span<const int> spousesOf(const Individual& person) const {
    return std::span(spouseLinks)
        .subspan(static_cast<std::size_t>(person.spousesBegin),
                 static_cast<std::size_t>(person.spouseCount));
  }
  // Indices into individuals, in order of birth (the undated after the
  // dated), then of ID.
  std::span<const int> childrenOf(const Family& family) const {
    return std::span(childLinks)
        .subspan(static_cast<std::size_t>(family.childrenBegin),
                 static_cast<std::size_t>(family.childCount));
  }
};

struct TreeResult {
  Tree tree;
  // A read error of a database file (its role), or of the INDEX file.
  std::optional<platform::Fault> fault;
};

// The persons the run selects, in its order (a person named twice at
// the first), and every family among them: one for each marriage record
// a person points to, one for each pair of parents (or lone parent)
// without one.
TreeResult buildTree(db::Database& db, exporting::ExportOrder order, const TreeOptions& options);

}  // namespace vestrope::formats::gedcom
