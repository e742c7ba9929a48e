#pragma once

#include "db/records.h"

namespace vestrope::mailing {

// Who is taken as alive for a mailing. A database records deaths it knows
// of; a person born long ago with no death date is most likely dead too.
struct LivingRule {
  // Everyone counts as alive.
  bool includeDeceased = false;
  // A person born more than this many years before `today`, with no death
  // date, counts as deceased; 0 turns that part of the rule off.
  int maxAge = 110;
  // Year and month x 100 + day, as the database keeps dates.
  db::StoredDate today;
};

// Today's date by the local clock.
db::StoredDate todayDate();

// The rule as a run starts it: today by the clock, the defaults otherwise.
LivingRule livingRuleForToday();

bool countsAsDeceased(const db::PersonView& person, const LivingRule& rule);

}  // namespace vestrope::mailing
