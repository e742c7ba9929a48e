#pragma once

// What poppler's tools read from a PDF, as a printer would see the page:
// each word with its box (pdftotext -bbox-layout), and the fonts
// (pdffonts). The tools are run on a file the test wrote.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vestrope::support {

struct PdfWord {
  int page = 0;  // from 1
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;
  std::string text;
};

// The standard output of a command line the test made of its own paths.
inline std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

inline std::string unescapeXml(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
      text.replace(at, std::string(from).size(), to);
  return text;
}

// Every word of every page, in the order pdftotext reads them.
inline std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf) {
  const std::string xml =
      commandOutput("pdftotext -bbox-layout '" + pdf.string() + "' - 2>/dev/null");
  std::vector<PdfWord> words;
  // Read by hand, not with <regex>: GCC 12's optimiser warns of its own
  // std::regex code (maybe-uninitialized) in a sanitizer build.
  auto number = [&xml](std::size_t from, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const std::size_t at = xml.find(key, from);
    return at == std::string::npos ? 0.0 : std::stod(xml.substr(at + key.size(), 32));
  };
  int page = 0;
  for (std::size_t at = 0; (at = xml.find('<', at)) != std::string::npos; ++at) {
    if (xml.compare(at, 6, "<page ") == 0) {
      ++page;
      continue;
    }
    if (xml.compare(at, 6, "<word ") != 0) continue;
    const std::size_t open = xml.find('>', at);
    const std::size_t close = xml.find("</word>", open);
    if (open == std::string::npos || close == std::string::npos) break;
    words.push_back({page, number(at, "xMin"), number(at, "yMin"), number(at, "xMax"),
                     number(at, "yMax"), unescapeXml(xml.substr(open + 1, close - open - 1))});
  }
  return words;
}

// The plain text of the PDF (pdftotext's reading order, pages ended by
// a form feed).
inline std::string pdfText(const std::filesystem::path& pdf) {
  return commandOutput("pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>/dev/null");
}

// pdffonts' table rows: name, type, encoding, emb, sub, uni, object, id.
inline std::vector<std::vector<std::string>> pdfFonts(const std::filesystem::path& pdf) {
  const std::string table = commandOutput("pdffonts '" + pdf.string() + "' 2>/dev/null");
  std::vector<std::vector<std::string>> rows;
  std::size_t line = 0;
  for (std::size_t start = 0; start < table.size();) {
    std::size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    const std::string text = table.substr(start, end - start);
    start = end + 1;
    if (line++ < 2 || text.empty()) continue;  // the heading and its rule
    std::vector<std::string> cells;
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && text[at] == ' ') ++at;
      std::size_t next = text.find(' ', at);
      if (next == std::string::npos) next = text.size();
      if (next > at) cells.push_back(text.substr(at, next - at));
      at = next;
    }
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace vestrope::support
