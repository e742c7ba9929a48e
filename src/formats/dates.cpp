/*
 * Turns a stored year and month-day pair into text. Both styles start from the eight digits of
 * formatDate; the ISO style then adds hyphens and drops zero parts, but only when the digits form
 * a real date.
 */
#include "formats/dates.h"

namespace vestrope::formats {

namespace {

int twoDigits(const exporting::DateBuffer& d, std::size_t at) {
  return (d[at] - '0') * 10 + (d[at + 1] - '0');
}

}  // namespace

int daysInMonth(int month, int year) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void appendIsoDate(std::string& out, const exporting::DateBuffer& digits) {
  const std::string_view all = exporting::viewOf(digits);
  const int year = twoDigits(digits, 0) * 100 + twoDigits(digits, 2);
  const int month = twoDigits(digits, 4);
  const int day = twoDigits(digits, 6);
  // The month is checked before daysInMonth is called, which keeps its table index in range.
  // 19990200 passes and becomes 1999-02, while 19990005 and 19000229 fail and stay as digits, 1900
  // being no leap year.
  const bool valid = year > 0 && month <= 12 && (month > 0 || day == 0) &&
                     (day == 0 || day <= daysInMonth(month, year));
  if (!valid) {
    out.append(all);
    return;
  }
  out.append(all.substr(0, 4));
  if (month == 0) return;
  out.push_back('-');
  out.append(all.substr(4, 2));
  if (day == 0) return;
  out.push_back('-');
  out.append(all.substr(6, 2));
}

void appendDate(std::string& out, const db::StoredDate& value, DateStyle style) {
  const exporting::DateBuffer digits = exporting::formatDate(value.year, value.monthDay);
  if (style == DateStyle::iso)
    appendIsoDate(out, digits);
  else
    out.append(exporting::viewOf(digits));
}
}  // namespace vestrope::formats
