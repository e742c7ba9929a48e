#pragma once

#include <string>

#include "db/records.h"
#include "export/value_format.h"

namespace vestrope::formats {

enum class DateStyle { iso, digits };

// The days of `month` (1 to 12) in the Gregorian `year`; year 0 counts as
// a leap year, so a date without a year may be the 29th of February.
int daysInMonth(int month, int year);

// The MailMerge file's eight date digits as ISO 8601: YYYY-MM-DD, YYYY-MM
// when the day is 0, YYYY when month and day are 0. Digits that are no
// such date (month 13, day 99, a month without a year) stay as they are.
void appendIsoDate(std::string& out, const exporting::DateBuffer& digits);

// A stored date in the style: ISO 8601, or the eight digits.
void appendDate(std::string& out, const db::StoredDate& value, DateStyle style);

}  // namespace vestrope::formats
