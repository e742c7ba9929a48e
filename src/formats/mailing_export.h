#pragma once

#include <optional>
#include <vector>

#include "db/database.h"
#include "export/export_line.h"
#include "export/export_run.h"
#include "mailing/label_rules.h"
#include "platform/machine/fault.h"

namespace vestrope::formats {

// A line format's export made for a mail merge: one line a letter, to
// exactly the addressees the labels have.
struct MailingRun {
  // The run's columns. Its couples and husband's-surname switches are
  // the labels' --no-couples and --own-surnames.
  exporting::ExportFlags flags;
  mailing::LivingRule living;
};

struct MailingResult {
  mailing::LabelCounts counts;
  // Who was left out or combined, for -v, as the labels list them.
  std::vector<mailing::Listed> listed;
  // As exportPersons reports it; the sink is not finished after one.
  std::optional<platform::Fault> fault;
};

// The columns of such a run: F4's for the flags, then name_line.
std::vector<exporting::Column> mailingColumns(db::Database& db,
                                              const exporting::ExportFlags& flags);

// The labels' rules over the selected persons in the run's order (the
// living only, couples combined only when both name each other, nobody
// twice, nobody without an address), each label one line of F4's columns
// (a couple's line at the label's person, its address the label's) and
// the label's first line as name_line; the head before, the tail after.
MailingResult exportMailing(db::Database& db, exporting::ExportOrder order, const MailingRun& run,
                            exporting::LineFormat& format, exporting::LineSink& out);

}  // namespace vestrope::formats
