#include "mailing/living.h"

#include <ctime>

namespace vestrope::mailing {

db::StoredDate todayDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::int16_t>(local.tm_year + 1900),
          static_cast<std::int16_t>((local.tm_mon + 1) * 100 + local.tm_mday)};
}

LivingRule livingRuleForToday() {
  LivingRule rule;
  rule.today = todayDate();
  return rule;
}

bool countsAsDeceased(const db::PersonView& person, const LivingRule& rule) {
  if (rule.includeDeceased) return false;
  if (person.death.year > 0 || person.death.monthDay > 0) return true;
  if (rule.maxAge <= 0 || person.birth.year <= 0) return false;
  // "More than maxAge years": born on today's day maxAge years ago is
  // still maxAge. A birth with no month and day is compared by its year.
  const int limitYear = rule.today.year - rule.maxAge;
  if (person.birth.year != limitYear || person.birth.monthDay <= 0)
    return person.birth.year < limitYear;
  return person.birth.monthDay < rule.today.monthDay;
}

}  // namespace vestrope::mailing
