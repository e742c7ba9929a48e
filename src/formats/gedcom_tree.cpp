/*
 * Builds the family tree of a run from the database's links. Builder::run reads the persons into
 * slots by ID and marks the run's, then clears parent links that lead nowhere, to the person or
 * round in a circle. Marriage records and the remaining parent links become draft families over
 * the persons the file holds, in the run or not; writeTree keeps the drafts that tell something
 * and turns IDs into positions in the finished tree. Later steps rely on what earlier ones
 * cleared. Broken links are noted as damage, while a failed read ends the build with a fault.
 */
#include "formats/gedcom_tree.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace vestrope::formats::gedcom {

std::string describe(const Damage& damage) {
  std::string line = "person " + std::to_string(damage.personId) + ": ";
  // Set when the broken link stands inside a marriage record: person 12: marriage record 7:
  // partner ID 40 is not in the database; left out.
  if (damage.marriageRef > 0)
    line += "marriage record " + std::to_string(damage.marriageRef) + ": ";
  line += damage.field;
  line += " " + std::to_string(damage.value);
  switch (damage.kind) {
    case DamageKind::outOfRange:
      return line + " is not in the database; left out";
    case DamageKind::selfParent:
      return line + " is the person; the link is left out";
    case DamageKind::parentCycle:
      return line + " closes a cycle of parents; the link is left out";
    case DamageKind::strayMarriage:
      return line + " does not name the person; the link is left out";
  }
  return line;
}

namespace {

// What the tree needs of a person record, before it knows who is in it.
struct Slot {
  bool held = false;      // the NAME file holds it and it is not empty
  bool inRun = false;     // the run visits it, selected
  bool included = false;  // inRun and not a living person left out
  bool living = false;
  char sex = 'U';
  std::int16_t parents[2] = {0, 0};  // the valid links that stay
  std::int16_t marriageRef = 0;
  db::StoredDate birth;
  int family = -1;  // the family it is a child of
};

bool blankText(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\0'; });
}

bool emptyRecord(const db::PersonView& p) {
  // One fact is enough to make the record count, be it a bare link; a sex other than M or F is no
  // fact, nor is a link of 0 or below.
  return blankText(p.surname) && blankText(p.givenNames) && p.sex != 'M' && p.sex != 'F' &&
         p.birth == db::StoredDate{} && p.death == db::StoredDate{} && p.parent1Id <= 0 &&
         p.parent2Id <= 0 && p.placesRef <= 0 && p.marriageRef <= 0 && p.addressRef <= 0;
}

// A family while the tree is built: its partners (valid person IDs, the
// husband first) and its children, over every person the file holds.
std::uint32_t pairKey(const std::int16_t (&partners)[2]) {
  // The unsigned 16-bit casts keep a sign from spreading into the other half. Partners 3 and 5
  // give 3 * 65536 + 5 = 196613, and 5 and 3 another key, so order() must come first.
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(partners[0])) << 16 |
         static_cast<std::uint16_t>(partners[1]);
}

struct Draft {
  std::int16_t partners[2] = {0, 0};
  std::int16_t marriageRef = 0;  // 0: parents without a marriage record
  // The lowest ID that led to this record; damage in the marriage's place or address is told of
  // this person.
  std::int16_t pointedBy = 0;
};

// Good for one run: run() moves the result out of it.
class Builder {
 public:
  Builder(db::Database& db, const TreeOptions& options) : db_(db), options_(options) {}

  TreeResult run(exporting::ExportOrder order) {
    const std::int16_t count = std::max<std::int16_t>(db_.personCount, 0);
    // Slot 0 stays unheld, so an ID is its own index and 0 can mean no person.
    slots_.assign(static_cast<std::size_t>(count) + 1, Slot{});
    std::vector<std::int16_t> persons = exporting::runOrder(db_, order, result_.fault);
    if (result_.fault) return std::move(result_);
    if (!readPersons(count)) return std::move(result_);
    // The run is marked before the links are checked because damage() speaks of the run's persons
    // alone; cycles are sought once the links are valid, because a parent's ID serves there as an
    // index.
    markRun(persons);
    checkParents(count);
    dropCycles(count);
    // Marriages come before parents, so that a child can be given to its parents' marriage family.
    if (!marriageFamilies(count)) return std::move(result_);
    parentFamilies(count);
    childrenByFamily(count);
    if (!writeTree(persons)) return std::move(result_);
    return std::move(result_);
  }

 private:
  Slot& slot(std::int16_t id) { return slots_[static_cast<std::size_t>(id)]; }
  bool holds(std::int32_t id) const {
    return id > 0 && static_cast<std::size_t>(id) < slots_.size() &&
           slots_[static_cast<std::size_t>(id)].held;
  }

  bool fail(db::FileRole role) {
    result_.fault = exporting::readFault(db_, role);
    return false;
  }

  void damage(DamageKind kind, std::int16_t personId, std::string_view field, std::int32_t value,
              std::int16_t marriageRef = 0) {
    // Links of persons outside the run are dropped just the same by the callers, but are neither
    // counted nor listed.
    if (!holds(personId) || !slot(personId).inRun) return;
    TreeCounts& n = result_.tree.counts;
    switch (kind) {
      case DamageKind::outOfRange:
        ++n.outOfRange;
        break;
      case DamageKind::selfParent:
      case DamageKind::parentCycle:
        ++n.parentLinks;
        break;
      case DamageKind::strayMarriage:
        ++n.strayMarriages;
        break;
    }
    result_.tree.damage.push_back({kind, personId, field, marriageRef, value});
  }

  bool readPersons(std::int16_t count) {
    // The counter is wider than the ID: with 32767 persons a 16-bit one could not pass the limit
    // to end the loop.
    for (std::int32_t i = 1; i <= count; ++i) {
      const auto id = static_cast<std::int16_t>(i);
      const db::ReadResult<db::PersonView> read = db::readPersonView(db_, id);
      if (!read.ok) return fail(db::FileRole::name);
      if (!read.present) continue;
      const db::PersonView& p = read.record;
      Slot& s = slot(id);
      s.held = !emptyRecord(p);
      s.sex = p.sex == 'M' || p.sex == 'F' ? p.sex : 'U';
      s.parents[0] = p.parent1Id;
      s.parents[1] = p.parent2Id;
      s.marriageRef = p.marriageRef;
      s.birth = p.birth;
      s.living = !mailing::countsAsDeceased(p, options_.rule);
      // Counted here over the whole file by selection, as markRun skips what is not held.
      if (!s.held && db::isSelected(db_, id)) ++result_.tree.counts.emptyRecords;
    }
    return true;
  }

  void markRun(const std::vector<std::int16_t>& persons) {
    for (std::int16_t id : persons) {
      if (!holds(id) || !db::isSelected(db_, id)) continue;
      Slot& s = slot(id);
      if (s.inRun) continue;
      s.inRun = true;
      // A living person left out is still in the run, so damage to their links is told.
      s.included = !(s.living && options_.living == Living::excluded);
      if (s.living && options_.living != Living::shown) ++result_.tree.counts.living;
    }
  }

  void checkParents(std::int16_t count) {
    for (std::int32_t i = 1; i <= count; ++i) {
      const auto id = static_cast<std::int16_t>(i);
      if (!holds(id)) continue;
      Slot& s = slot(id);
      for (int k = 0; k < 2; ++k) {
        const std::int16_t parent = s.parents[k];
        const std::string_view field = k == 0 ? "parent 1 ID" : "parent 2 ID";
        if (parent <= 0) {
          s.parents[k] = 0;
        } else if (!holds(parent)) {
          damage(DamageKind::outOfRange, id, field, parent);
          s.parents[k] = 0;
        } else if (parent == id) {
          damage(DamageKind::selfParent, id, field, parent);
          s.parents[k] = 0;
        }
      }
      // The same parent twice is one parent.
      if (s.parents[1] == s.parents[0]) s.parents[1] = 0;
    }
  }

  // A walk down the parent links from each person in ID order; a link to
  // a person still on the walk's path closes a cycle and is dropped, so
  // that what stays has none.
  void dropCycles(std::int16_t count) {
    enum : std::uint8_t { unseen, onPath, done };
    std::vector<std::uint8_t> state(slots_.size(), unseen);
    // The stack is explicit, so a long line of ancestors cannot exhaust the call stack. An entry
    // is a person and the next of the two links to follow.
    std::vector<std::pair<std::int16_t, int>> path;
    for (std::int32_t start = 1; start <= count; ++start) {
      const auto first = static_cast<std::int16_t>(start);
      if (!holds(first) || state[static_cast<std::size_t>(first)] != unseen) continue;
      path.emplace_back(first, 0);
      state[static_cast<std::size_t>(first)] = onPath;
      while (!path.empty()) {
        auto& [id, next] = path.back();
        // Both links are followed: nothing above this person leads back to the path, so later
        // walks may stop here.
        if (next == 2) {
          state[static_cast<std::size_t>(id)] = done;
          path.pop_back();
          continue;
        }
        const int k = next++;
        std::int16_t& parent = slot(id).parents[k];
        if (parent == 0) continue;
        const std::uint8_t seen = state[static_cast<std::size_t>(parent)];
        if (seen == onPath) {
          // With 1 the child of 2 and 2 the child of 1, the walk from 1 reaches 2 and finds 1 on
          // its path: the link of 2 to 1 goes, that of 1 to 2 stays. Starting in ID order makes
          // the choice repeatable.
          damage(DamageKind::parentCycle, id, k == 0 ? "parent 1 ID" : "parent 2 ID", parent);
          parent = 0;
        } else if (seen == unseen) {
          state[static_cast<std::size_t>(parent)] = onPath;
          // May move the path's storage and leave id and next dangling, so it comes last in the
          // turn.
          path.emplace_back(parent, 0);
        }
      }
    }
  }

  // Husband first: a man before a person of no recorded sex before a
  // woman; of two alike, the lower ID.
  void order(std::int16_t (&partners)[2]) {
    auto rank = [this](std::int16_t id) {
      // An empty place ranks below a woman, so a single partner comes to stand first.
      if (id == 0) return -1;
      const char sex = slot(id).sex;
      return sex == 'M' ? 2 : sex == 'U' ? 1 : 0;
    };
    const int a = rank(partners[0]);
    const int b = rank(partners[1]);
    // Person 5, a woman, and 9, a man, rank 0 and 2 and change places; were both women, 5 would
    // stay ahead of 9.
    if (b > a || (a == b && partners[1] != 0 && partners[1] < partners[0]))
      std::swap(partners[0], partners[1]);
  }

  bool marriageFamilies(std::int16_t count) {
    // Drafts by marriage record number, taken in the numbers' order.
    std::vector<Draft> byRef(
        static_cast<std::size_t>(db_.miscRecordCount > 0 ? db_.miscRecordCount : 0) + 1);
    for (std::int32_t i = 1; i <= count; ++i) {
      const auto id = static_cast<std::int16_t>(i);
      if (holds(id) && slot(id).marriageRef > 0) {
        const std::int16_t ref = slot(id).marriageRef;
        const db::ReadResult<db::MarriageView> read = db::readMarriageView(db_, ref);
        if (!read.ok) return fail(db::FileRole::misc);
        if (!read.present) {
          damage(DamageKind::outOfRange, id, "marriage record", ref);
        } else if (read.record.partner1Id != id && read.record.partner2Id != id) {
          damage(DamageKind::strayMarriage, id, "marriage record", ref);
        } else if (static_cast<std::size_t>(ref) >= byRef.size()) {
          byRef.resize(static_cast<std::size_t>(ref) + 1);
        }
        // Partners who both point to the record share one draft: the first in ID order makes it,
        // and for the second marriageRef is no longer 0.
        if (read.present && (read.record.partner1Id == id || read.record.partner2Id == id) &&
            byRef[static_cast<std::size_t>(ref)].marriageRef == 0) {
          Draft& draft = byRef[static_cast<std::size_t>(ref)];
          draft.marriageRef = ref;
          draft.pointedBy = id;
          int n = 0;
          for (std::int16_t partner : {read.record.partner1Id, read.record.partner2Id}) {
            if (partner <= 0 || (n == 1 && partner == draft.partners[0])) continue;
            if (!holds(partner)) {
              damage(DamageKind::outOfRange, id, "partner ID", partner, ref);
              continue;
            }
            draft.partners[n++] = partner;
          }
          order(draft.partners);
        }
      }
    }
    couples_.reserve(byRef.size());
    for (Draft& draft : byRef) {
      if (draft.marriageRef == 0) continue;
      // With two records for the same couple, say 3 and 8, try_emplace keeps the first, so their
      // children go to the family of record 3. The index stored is the one push_back is about to
      // fill.
      if (draft.partners[1] != 0) couples_.try_emplace(pairKey(draft.partners), drafts_.size());
      drafts_.push_back(std::move(draft));
    }
    return true;
  }

  void parentFamilies(std::int16_t count) {
    parentsOnly_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 1; i <= count; ++i) {
      const auto id = static_cast<std::int16_t>(i);
      if (holds(id)) {
        std::int16_t partners[2] = {slot(id).parents[0], slot(id).parents[1]};
        if (partners[0] == 0) std::swap(partners[0], partners[1]);
        if (partners[0] != 0) {
          order(partners);
          // Two parents are the couple of their marriage, when one of
          // them points to it; a lone parent has a family of their own.
          std::size_t family = drafts_.size();
          if (partners[1] != 0) {
            if (auto it = couples_.find(pairKey(partners)); it != couples_.end())
              family = it->second;
          }
          if (family == drafts_.size()) {
            // The first child of these parents makes the draft and the siblings find it. A lone
            // parent's key has 0 in its lower half, so it matches no couple.
            auto [it, made] = parentsOnly_.try_emplace(pairKey(partners), drafts_.size());
            if (made) {
              Draft draft;
              draft.partners[0] = partners[0];
              draft.partners[1] = partners[1];
              drafts_.push_back(std::move(draft));
            }
            family = it->second;
          }
          slot(id).family = static_cast<int>(family);
        }
      }
    }
  }

  // The children of every draft in one array, each draft's in a run of
  // its own (childStart_[f] to childStart_[f + 1]), in ID order.
  void childrenByFamily(std::int16_t count) {
    // Counts go in one place late so that the running sums turn into starts: families with 2, 0
    // and 1 children give 0, 2, 0, 1 and then 0, 2, 2, 3.
    childStart_.assign(drafts_.size() + 1, 0);
    for (std::int32_t i = 1; i <= count; ++i)
      if (holds(i) && slot(static_cast<std::int16_t>(i)).family >= 0)
        ++childStart_[static_cast<std::size_t>(slot(static_cast<std::int16_t>(i)).family) + 1];
    for (std::size_t f = 0; f < drafts_.size(); ++f) childStart_[f + 1] += childStart_[f];
    children_.resize(static_cast<std::size_t>(childStart_.back()));
    // The write positions move as the children are placed; childStart_ must stay, as childrenOf()
    // reads it.
    std::vector<int> next(childStart_.begin(), childStart_.end() - 1);
    for (std::int32_t i = 1; i <= count; ++i) {
      const auto id = static_cast<std::int16_t>(i);
      if (holds(id) && slot(id).family >= 0)
        children_[static_cast<std::size_t>(next[static_cast<std::size_t>(slot(id).family)]++)] = id;
    }
  }

  std::span<std::int16_t> childrenOf(std::size_t draft) {
    return std::span(children_).subspan(
        static_cast<std::size_t>(childStart_[draft]),
        static_cast<std::size_t>(childStart_[draft + 1] - childStart_[draft]));
  }

  // A place or address record a link names is only checked here: the
  // writer reads it. False on a read error.
  template <class Read>
  bool check(const Read& read, db::FileRole role, std::int16_t ref, std::int16_t personId,
             std::string_view field, std::int16_t marriageRef) {
    if (!read.ok) return fail(role);
    if (!read.present) damage(DamageKind::outOfRange, personId, field, ref, marriageRef);
    return true;
  }
  bool checkPlace(std::int16_t ref, std::int16_t personId, std::int16_t marriageRef = 0) {
    return ref <= 0 || check(db::readPlaceView(db_, ref), db::FileRole::misc, ref, personId,
                             "place record", marriageRef);
  }
  bool checkAddress(std::int16_t ref, std::int16_t personId, std::int16_t marriageRef = 0) {
    return ref <= 0 || check(db::readAddressView(db_, ref), db::FileRole::address, ref, personId,
                             "address record", marriageRef);
  }

  bool writeTree(const std::vector<std::int16_t>& persons) {
    Tree& tree = result_.tree;
    // The families kept, numbered in their order.
    std::vector<int> kept(drafts_.size(), -1);
    for (std::size_t f = 0; f < drafts_.size(); ++f) {
      const Draft& d = drafts_[f];
      int spouses = 0;
      int children = 0;
      bool hidden = false;
      for (std::int16_t partner : d.partners) {
        if (partner == 0) continue;
        spouses += slot(partner).included ? 1 : 0;
        // One living partner hides the marriage's details, whether or not that partner is in the
        // run, as they are facts about both.
        hidden = hidden || (slot(partner).living && options_.living != Living::shown);
      }
      for (std::int16_t child : childrenOf(f)) children += slot(child).included ? 1 : 0;
      // A family tells something when it joins two persons of the file,
      // or gives one the marriage's own facts.
      const bool tells = spouses + children >= 2 || (d.marriageRef != 0 && spouses == 1);
      // A lone parent with one child passes with 2, as does a childless couple; one child whose
      // parents are both left out counts 1 and goes. The marriage's own record lets a single
      // spouse through.
      if (!tells) continue;
      kept[f] = static_cast<int>(tree.families.size());
      Family family;
      family.number = kept[f] + 1;
      family.marriageRef = d.marriageRef;
      family.privateDetails = hidden;
      // The details of a hidden marriage are not written, so its place and address are not checked
      // either and no damage tells of them.
      if (d.marriageRef != 0 && !hidden) {
        const db::ReadResult<db::MarriageView> read = db::readMarriageView(db_, d.marriageRef);
        if (!read.ok) return fail(db::FileRole::misc);
        const std::int16_t placeRef = read.record.marriagePlaceRef;
        const std::int16_t addressRef = read.record.coupleAddressRef;
        if (!checkPlace(placeRef, d.pointedBy, d.marriageRef) ||
            !checkAddress(addressRef, d.pointedBy, d.marriageRef))
          return false;
      }
      tree.families.push_back(std::move(family));
    }

    std::vector<int> individualOf(slots_.size(), -1);
    tree.individuals.reserve(persons.size());
    for (std::int16_t id : persons) {
      if (!holds(id) || !slot(id).included || individualOf[static_cast<std::size_t>(id)] >= 0)
        continue;
      // The position is the size before push_back below, and marks the ID as taken should the
      // order repeat it.
      individualOf[static_cast<std::size_t>(id)] = static_cast<int>(tree.individuals.size());
      Individual person;
      if (!fill(person, id)) return false;
      if (slot(id).family >= 0) person.childOf = kept[static_cast<std::size_t>(slot(id).family)];
      tree.individuals.push_back(std::move(person));
    }

    // Each individual's families as a spouse, in the families' order.
    std::vector<int> spouseStart(tree.individuals.size() + 1, 0);
    // The partner's position in the tree, or -1 for a dropped family, an empty place or a person
    // not in the tree.
    auto spouseAt = [&](std::size_t f, int k) {
      const std::int16_t partner = drafts_[f].partners[k];
      return kept[f] < 0 || partner == 0 ? -1 : individualOf[static_cast<std::size_t>(partner)];
    };
    for (std::size_t f = 0; f < drafts_.size(); ++f)
      for (int k = 0; k < 2; ++k)
        if (const int at = spouseAt(f, k); at >= 0) ++spouseStart[static_cast<std::size_t>(at) + 1];
    for (std::size_t i = 0; i < tree.individuals.size(); ++i) {
      spouseStart[i + 1] += spouseStart[i];
      tree.individuals[i].spousesBegin = spouseStart[i];
    }
    tree.spouseLinks.resize(static_cast<std::size_t>(spouseStart.back()));
    tree.childLinks.reserve(children_.size());

    for (std::size_t f = 0; f < drafts_.size(); ++f) {
      if (kept[f] < 0) continue;
      Family& family = tree.families[static_cast<std::size_t>(kept[f])];
      int* roles[2] = {&family.husband, &family.wife};
      for (int k = 0; k < 2; ++k) {
        const int at = spouseAt(f, k);
        if (at < 0) continue;
        *roles[k] = at;
        // spouseCount is the write position while the links are filled in and the total once the
        // loop is through.
        Individual& spouse = tree.individuals[static_cast<std::size_t>(at)];
        tree.spouseLinks[static_cast<std::size_t>(spouse.spousesBegin + spouse.spouseCount++)] =
            kept[f];
      }
      const std::span<std::int16_t> children = childrenOf(f);
      // False sorts before true, so children of unknown year come last; 1922 without a month
      // precedes 2 October 1922, and equal dates fall back on the ID.
      std::ranges::sort(children, [this](std::int16_t a, std::int16_t b) {
        const db::StoredDate& x = slot(a).birth;
        const db::StoredDate& y = slot(b).birth;
        return std::tuple(x.year <= 0, x.year, x.monthDay, a) <
               std::tuple(y.year <= 0, y.year, y.monthDay, b);
      });
      family.childrenBegin = static_cast<int>(tree.childLinks.size());
      // Children outside the tree are passed over, so childCount can be below the draft's number
      // of children.
      for (std::int16_t child : children)
        if (const int at = individualOf[static_cast<std::size_t>(child)]; at >= 0)
          tree.childLinks.push_back(at);
      family.childCount = static_cast<int>(tree.childLinks.size()) - family.childrenBegin;
    }
    return true;
  }

  bool fill(Individual& person, std::int16_t id) {
    person.id = id;
    // Returns before the read: nothing of a private person's places or address is written, so
    // those links are not checked.
    if (slot(id).living && options_.living == Living::privatized) {
      person.privatized = true;
      return true;
    }
    const db::ReadResult<db::PersonView> read = db::readPersonView(db_, id);
    if (!read.ok) return fail(db::FileRole::name);
    const std::int16_t placesRef = read.record.placesRef;
    const std::int16_t addressRef = read.record.addressRef;
    return checkPlace(placesRef, id) && checkAddress(addressRef, id);
  }

  db::Database& db_;
  const TreeOptions& options_;
  TreeResult result_;
  std::vector<Slot> slots_;
  // Marriage drafts in record order, then those of parents without one in the order of their first
  // child's ID; the families' numbers follow this order.
  std::vector<Draft> drafts_;
  // The drafts' children, in runs: childrenOf().
  std::vector<int> childStart_;
  std::vector<std::int16_t> children_;
  // Partners (husband first) to their draft.
  std::unordered_map<std::uint32_t, std::size_t> couples_;
  std::unordered_map<std::uint32_t, std::size_t> parentsOnly_;
};

}  // namespace

TreeResult buildTree(db::Database& db, exporting::ExportOrder order, const TreeOptions& options) {
  return Builder(db, options).run(order);
}

}  // namespace vestrope::formats::gedcom
