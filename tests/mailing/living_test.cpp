/*
 * Checks when a person counts as deceased: by a recorded death date, or by a birth further back
 * than the age limit. The cases run against a fixed today, and a last test reads the real clock.
 */
#include "mailing/living.h"

#include <gtest/gtest.h>

namespace vestrope::mailing {
namespace {

struct LivingCase {
  const char* what;
  db::StoredDate birth;
  db::StoredDate death;
  int maxAge;
  bool includeDeceased;
  bool deceased;
};

TEST(LivingRule, DeathDatesAndAgeLimit) {
  // With today at 15 June 2025 and a limit of 110 years, the border is 15 June 1915. That day
  // still counts as living, the day before does not. A bare year 1915 might fall after the border,
  // so it counts as living; 1914 cannot. A limit of 0 turns the age rule off.
  const LivingCase cases[] = {
      {"nothing recorded", {}, {}, 110, false, false},
      {"death year only", {}, {1990, 0}, 110, false, true},
      {"death day only", {}, {0, 312}, 110, false, true},
      {"born 120 years ago", {1905, 101}, {}, 110, false, true},
      {"born 120 years ago, rule off", {1905, 101}, {}, 0, false, false},
      {"born exactly 110 years ago today", {1915, 615}, {}, 110, false, false},
      {"born 110 years and a day ago", {1915, 614}, {}, 110, false, true},
      {"year of the limit only", {1915, 0}, {}, 110, false, false},
      {"year before the limit only", {1914, 0}, {}, 110, false, true},
      {"a lower limit", {1960, 101}, {}, 50, false, true},
      {"a death date, deceased included", {}, {1990, 0}, 110, true, false},
      {"old, deceased included", {1800, 0}, {}, 110, true, false},
      {"negative words are no date", {-5, -1}, {-1, -1}, 110, false, false},
  };
  for (const LivingCase& c : cases) {
    LivingRule rule;
    rule.today = {2025, 615};
    rule.maxAge = c.maxAge;
    rule.includeDeceased = c.includeDeceased;
    db::PersonView person;
    person.birth = c.birth;
    person.death = c.death;
    EXPECT_EQ(countsAsDeceased(person, rule), c.deceased) << c.what;
  }
}

TEST(LivingRule, TodayComesFromTheClock) {
  // Only bounds are checked, since the day changes: 101 is 1 January and 1231 is 31 December.
  const db::StoredDate today = livingRuleForToday().today;
  EXPECT_GE(today.year, 2024);
  EXPECT_GE(today.monthDay, 101);
  EXPECT_LE(today.monthDay, 1231);
}

}  // namespace
}  // namespace vestrope::mailing
