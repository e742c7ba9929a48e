#include <algorithm>

#include "formats/csv.h"
#include "formats/format.h"
#include "formats/json.h"
#include "formats/mailmerge.h"
#include "formats/vcard_export.h"

namespace vestrope::formats {

namespace {

constexpr Format kFormats[] = {
    {"mailmerge", writeMailMerge},        {"csv", writeLines<makeCsv>},
    {"tsv", writeLines<makeTsv>},         {"json", writeLines<makeJson>},
    {"jsonl", writeLines<makeJsonLines>}, {"vcard", writePersons<makeVcard>, false},
};

}  // namespace

std::span<const Format> formatTable() { return kFormats; }

const Format* findFormat(std::string_view word) {
  const auto* found = std::ranges::find(kFormats, word, &Format::word);
  return found != std::end(kFormats) ? found : nullptr;
}

FormatResult linesWritten(const ExportResult& result) {
  FormatResult written;
  written.fault = result.fault;
  const ExportCounts& n = result.counts;
  written.counts = {{{n[counter::lines], "lines"},
                     {n[counter::places], "places"},
                     {n[counter::marriages], "marriages"},
                     {n[counter::addresses], "addresses"}}};
  return written;
}

}  // namespace vestrope::formats
