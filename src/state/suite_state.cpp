#include "state/suite_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace vestrope {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFormat = "tarrowmere-suite-state";
constexpr int kVersion = 1;
constexpr std::size_t kMinColours = 12;
constexpr std::size_t kMinPrinterParams = 6;
constexpr std::size_t kMinPrinterValues = 4;
constexpr std::size_t kMinFileNames = 12;
// Deeper than any state needs, shallow enough that writing it back can
// never exhaust the stack.
constexpr int kMaxNesting = 100;
constexpr std::size_t kMaxReasonLength = 200;

// The members this program reads, in the order the file is written.
constexpr std::array<std::string_view, 12> kKnownMembers = {
    "format",   "version",  "toneFrequency", "toneDuration", "reservedValue", "frameChars",
    "colourFg", "colourBg", "printerParams", "fileNames",    "reservedList",  "devices"};

bool isKnown(std::string_view name) {
  for (std::string_view known : kKnownMembers) {
    if (known == name) return true;
  }
  return false;
}

// Members whose values the program only hands on. A member named twice
// inside one of them is the writer's business: its text goes on as it came.
bool isPassedThrough(std::string_view name) {
  return name == "reservedValue" || name == "reservedList" || !isKnown(name);
}

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Control characters would break the one line a fault is reported in.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
  return out;
}

std::string codePointName(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The deepest nesting of lists and objects in a JSON text, strings skipped.
int nestingOf(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// ---- where each member's value lies in the file's text ----

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && isJsonSpace(text[i])) ++i;
  return i;
}

// From the opening quote to just past the closing one.
std::size_t skipString(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// From the first character of a value to just past its last.
std::size_t skipValue(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '"') return skipString(text, i);
  if (text[i] == '[' || text[i] == '{') {
    int depth = 0;
    while (i < text.size()) {
      char c = text[i];
      if (c == '"') {
        i = skipString(text, i);
        continue;
      }
      if (c == '[' || c == '{') ++depth;
      if ((c == ']' || c == '}') && --depth == 0) return i + 1;
      ++i;
    }
    return i;
  }
  while (i < text.size() && !isJsonSpace(text[i]) && text[i] != ',' && text[i] != ']' &&
         text[i] != '}')
    ++i;
  return i;
}

struct MemberText {
  std::string name;
  std::string_view value;
};

// The members of the object that `text` holds, each with the text of its
// value as it stands in the file. Only for a text the parser has accepted
// as one JSON object.
std::vector<MemberText> memberTexts(std::string_view text) {
  std::vector<MemberText> members;
  std::size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  i = skipSpace(text, i);
  if (i >= text.size() || text[i] != '{') return members;
  i = skipSpace(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    std::size_t nameEnd = skipString(text, i);
    std::string name;
    try {
      name = Json::parse(text.substr(i, nameEnd - i)).get<std::string>();
    } catch (const Json::exception&) {
      return members;
    }
    i = skipSpace(text, nameEnd);
    if (i >= text.size() || text[i] != ':') return members;
    std::size_t start = skipSpace(text, i + 1);
    std::size_t end = skipValue(text, start);
    members.push_back({std::move(name), text.substr(start, end - start)});
    i = skipSpace(text, end);
    if (i < text.size() && text[i] == ',') i = skipSpace(text, i + 1);
  }
  return members;
}

// Turns one text of the file into its bytes. False with the fault in
// `fault` (`what` names the text in it).
bool decodeText(const Json& value, const std::string& what, std::string& bytes,
                std::string& fault) {
  if (!value.is_string()) {
    fault = what + " is not a text";
    return false;
  }
  const std::string& utf8 = value.get_ref<const std::string&>();
  bytes.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t more = 0;
    char32_t c = lead;
    if ((lead & 0xE0) == 0xC0) {
      more = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3;
      c = lead & 0x07;
    } else if (lead >= 0x80) {
      more = utf8.size();
    }
    if (utf8.size() - i <= more) {
      fault = what + " is not valid UTF-8";
      return false;
    }
    for (std::size_t k = 1; k <= more; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) {
        fault = what + " is not valid UTF-8";
        return false;
      }
      c = (c << 6) | (next & 0x3F);
    }
    i += more + 1;
    std::optional<std::uint8_t> byte = platform::byteOfStateChar(c);
    if (!byte) {
      fault = what + " holds the character " + codePointName(c) + ", which stands for no byte";
      return false;
    }
    bytes.push_back(static_cast<char>(*byte));
  }
  return true;
}

bool decodeInt16(const Json& value, const std::string& what, std::int16_t& out,
                 std::string& fault) {
  bool fits = false;
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    fits = v <= 32767;
    if (fits) out = static_cast<std::int16_t>(v);
  } else if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    fits = v >= -32768 && v <= 32767;
    if (fits) out = static_cast<std::int16_t>(v);
  }
  if (!fits) fault = what + " is not a whole number from -32768 to 32767";
  return fits;
}

bool requireList(const Json& value, const std::string& what, std::size_t minimum,
                 std::string& fault) {
  if (!value.is_array()) {
    fault = what + " is not a list";
    return false;
  }
  if (value.size() < minimum) {
    fault = what + " has " + std::to_string(value.size()) + " entries; at least " +
            std::to_string(minimum) + " are needed";
    return false;
  }
  return true;
}

std::string entryName(std::string_view list, std::size_t index) {
  return inQuotes(list) + " entry " + std::to_string(index);
}

bool decodeColours(const Json& value, std::string_view name, std::vector<std::int16_t>& out,
                   std::string& fault) {
  if (!requireList(value, inQuotes(name), kMinColours, fault)) return false;
  out.assign(value.size(), 0);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!decodeInt16(value[i], entryName(name, i), out[i], fault)) return false;
  }
  return true;
}

bool decodeTexts(const Json& value, std::string_view name, std::size_t minimum,
                 std::vector<std::string>& out, std::string& fault) {
  if (!requireList(value, inQuotes(name), minimum, fault)) return false;
  out.assign(value.size(), std::string());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!decodeText(value[i], entryName(name, i), out[i], fault)) return false;
  }
  return true;
}

bool decodeDevices(const Json& value, platform::DeviceMap& devices, std::string& fault) {
  if (!value.is_object()) {
    fault = "\"devices\" is not an object";
    return false;
  }
  for (const auto& [name, target] : value.items()) {
    if (!target.is_string()) {
      fault = "\"devices\" member " + inQuotes(printable(name)) + " is not a text";
      return false;
    }
    // The screen is always the screen.
    if (name == "SCRN:") continue;
    devices[name] = target.get<std::string>();
  }
  return true;
}

const Json* member(const Json& object, std::string_view name, std::string& fault) {
  auto it = object.find(std::string(name));
  if (it == object.end()) {
    fault = inQuotes(name) + " is missing";
    return nullptr;
  }
  return &*it;
}

StateResult failure(std::string fault) { return {std::nullopt, std::move(fault)}; }

// ---- writing ----

void appendText(std::string& out, std::string_view bytes) {
  out.push_back('"');
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
          out += escape;
        } else {
          out += platform::utf8Of(platform::stateCharOf(byte));
        }
    }
  }
  out.push_back('"');
}

std::string dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A handed-on member as it is written: its text as received while it
// still holds the value read from that text.
std::string passedOnText(const SuiteState& state, std::string_view name, const Json& value) {
  auto it = state.sourceTexts.find(name);
  if (it != state.sourceTexts.end() && it->second.value == value) return it->second.text;
  return dumped(value);
}

void appendMemberName(std::string& out, std::string_view name) {
  out += out.size() > 2 ? ",\n  " : "  ";
  out += dumped(Json(std::string(name)));
  out += ": ";
}

template <typename Item, typename Append>
void appendList(std::string& out, const std::vector<Item>& items, Append append) {
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    append(items[i]);
  }
  out.push_back(']');
}

std::string systemError(int err) { return std::strerror(err); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string displayName(const std::filesystem::path& path) { return printable(path.string()); }

bool SuiteState::operator==(const SuiteState& other) const {
  return toneFrequency == other.toneFrequency && toneDuration == other.toneDuration &&
         reservedValue == other.reservedValue && frameChars == other.frameChars &&
         colourFg == other.colourFg && colourBg == other.colourBg &&
         printerParams == other.printerParams && fileNames == other.fileNames &&
         reservedList == other.reservedList && devices == other.devices &&
         otherMembers == other.otherMembers;
}

StateResult parseState(const std::string& text) {
  if (nestingOf(text) > kMaxNesting) return failure("lists or objects are nested too deeply");
  Json doc;
  // A member named twice in one object would leave open which of its
  // values the suite's programs take.
  std::vector<std::vector<std::string>> membersSeen;
  std::string twice;
  // The top-level member whose value is being read.
  std::string topMember;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (event == Event::object_start) membersSeen.emplace_back();
    if (event == Event::object_end && !membersSeen.empty()) membersSeen.pop_back();
    if (event == Event::key && !membersSeen.empty()) {
      const std::string& name = parsed.get_ref<const std::string&>();
      bool topLevel = membersSeen.size() == 1;
      if (topLevel) topMember = name;
      if (twice.empty() && (topLevel || !isPassedThrough(topMember))) {
        std::vector<std::string>& seen = membersSeen.back();
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) twice = name;
        seen.push_back(name);
      }
    }
    return true;
  };
  try {
    doc = Json::parse(text, watch);
  } catch (const Json::exception& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (auto end = what.find("] "); what.rfind("[json.exception.", 0) == 0 && end != what.npos)
      what.erase(0, end + 2);
    // What the parser last read can be a long stretch of the file.
    if (what.size() > kMaxReasonLength) what = what.substr(0, kMaxReasonLength) + "...";
    return failure("not valid JSON: " + printable(what));
  }
  if (!twice.empty())
    return failure("the member " + inQuotes(printable(twice)) + " is given twice in one object");
  if (!doc.is_object()) return failure("not a JSON object");

  std::string fault;
  const Json* value = member(doc, "format", fault);
  if (value == nullptr) return failure(fault);
  if (!value->is_string() || value->get_ref<const std::string&>() != kFormat)
    return failure("\"format\" is not \"" + std::string(kFormat) + "\"");
  value = member(doc, "version", fault);
  if (value == nullptr) return failure(fault);
  if (!value->is_number_integer() || value->get<std::int64_t>() != kVersion)
    return failure("\"version\" is not " + std::to_string(kVersion));

  SuiteState state;
  struct Number {
    std::string_view name;
    std::int16_t* target;
  };
  for (Number number :
       {Number{"toneFrequency", &state.toneFrequency}, Number{"toneDuration", &state.toneDuration},
        Number{"reservedValue", &state.reservedValue}}) {
    value = member(doc, number.name, fault);
    if (value == nullptr || !decodeInt16(*value, inQuotes(number.name), *number.target, fault))
      return failure(fault);
  }

  value = member(doc, "frameChars", fault);
  if (value == nullptr || !decodeText(*value, "\"frameChars\"", state.frameChars, fault))
    return failure(fault);

  value = member(doc, "colourFg", fault);
  if (value == nullptr || !decodeColours(*value, "colourFg", state.colourFg, fault))
    return failure(fault);
  value = member(doc, "colourBg", fault);
  if (value == nullptr || !decodeColours(*value, "colourBg", state.colourBg, fault))
    return failure(fault);

  value = member(doc, "printerParams", fault);
  if (value == nullptr ||
      !decodeTexts(*value, "printerParams", kMinPrinterParams, state.printerParams, fault))
    return failure(fault);
  if (state.printerParams[0].size() < kMinPrinterValues)
    return failure("\"printerParams\" entry 0 has " +
                   std::to_string(state.printerParams[0].size()) + " characters; at least " +
                   std::to_string(kMinPrinterValues) + " are needed");

  std::vector<std::string> names;
  value = member(doc, "fileNames", fault);
  if (value == nullptr || !decodeTexts(*value, "fileNames", kMinFileNames, names, fault))
    return failure(fault);
  for (const std::string& name : names) state.fileNames.push_back(FixedText::of(name));

  value = member(doc, "reservedList", fault);
  if (value == nullptr) return failure(fault);
  if (!value->is_array()) return failure("\"reservedList\" is not a list");
  state.reservedList = *value;

  state.devices = platform::defaultDevices();
  if (auto it = doc.find("devices"); it != doc.end()) {
    if (!decodeDevices(*it, state.devices, fault)) return failure(fault);
  }

  // Kept in the order the file is written in, so that a state read back
  // from its own file is the same state.
  if (auto it = doc.find("devices"); it != doc.end()) state.otherMembers["devices"] = *it;
  for (const auto& [name, item] : doc.items()) {
    if (!isKnown(name)) state.otherMembers[name] = item;
  }
  // Each handed-on member keeps the text it came in.
  for (MemberText& source : memberTexts(text)) {
    Json read;
    if (source.name == "reservedValue") {
      read = state.reservedValue;
    } else if (source.name == "reservedList") {
      read = state.reservedList;
    } else if (auto it = state.otherMembers.find(source.name); it != state.otherMembers.end()) {
      read = *it;
    } else {
      continue;
    }
    state.sourceTexts[source.name] = {std::move(read), std::string(source.value)};
  }
  return {std::move(state), {}};
}

StateResult readStateFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return failure("cannot be read: " + systemError(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int err = errno;
    ::close(fd);
    return failure("cannot be read: " + systemError(err));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return failure(S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file");
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxStateFileSize) {
    ::close(fd);
    return failure("is too large for a suite state (" + std::to_string(info.st_size) + " bytes)");
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return failure("cannot be read: " + systemError(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxStateFileSize) {
      ::close(fd);
      return failure("is too large for a suite state");
    }
  }
  ::close(fd);
  return parseState(text);
}

std::string serializeState(const SuiteState& state) {
  std::string out = "{\n";
  appendMemberName(out, "format");
  out += dumped(Json(std::string(kFormat)));
  appendMemberName(out, "version");
  out += std::to_string(kVersion);
  appendMemberName(out, "toneFrequency");
  out += std::to_string(state.toneFrequency);
  appendMemberName(out, "toneDuration");
  out += std::to_string(state.toneDuration);
  appendMemberName(out, "reservedValue");
  out += passedOnText(state, "reservedValue", Json(state.reservedValue));
  appendMemberName(out, "frameChars");
  appendText(out, state.frameChars);
  auto number = [&out](std::int16_t n) { out += std::to_string(n); };
  appendMemberName(out, "colourFg");
  appendList(out, state.colourFg, number);
  appendMemberName(out, "colourBg");
  appendList(out, state.colourBg, number);
  appendMemberName(out, "printerParams");
  appendList(out, state.printerParams, [&out](const std::string& t) { appendText(out, t); });
  appendMemberName(out, "fileNames");
  appendList(out, state.fileNames, [&out](const FixedText& t) { appendText(out, t.view()); });
  appendMemberName(out, "reservedList");
  out += passedOnText(state, "reservedList", state.reservedList);
  if (auto it = state.otherMembers.find("devices"); it != state.otherMembers.end()) {
    appendMemberName(out, "devices");
    out += passedOnText(state, "devices", *it);
  }
  for (const auto& [name, value] : state.otherMembers.items()) {
    if (isKnown(name)) continue;
    appendMemberName(out, name);
    out += passedOnText(state, name, value);
  }
  out += "\n}\n";
  return out;
}

bool writeStateFile(const std::filesystem::path& path, const SuiteState& state, std::string* error,
                    int* errorNumber) {
  namespace fs = std::filesystem;
  if (errorNumber != nullptr) *errorNumber = 0;
  auto fail = [error, errorNumber](std::string what, int err) {
    if (err != 0) what += ": " + systemError(err);
    if (error != nullptr) *error = std::move(what);
    if (errorNumber != nullptr) *errorNumber = err;
    return false;
  };
  if (path.empty()) return fail("no state file is named", 0);

  // A state file reached through a link is replaced where it lies.
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }
  fs::path directory = target.parent_path();
  if (directory.empty()) directory = ".";

  std::string text = serializeState(state);

  struct stat existing {};
  bool exists = ::stat(target.c_str(), &existing) == 0;

  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = directory / ("." + target.filename().string() + ".tmp" +
                             std::to_string(::getpid()) + "-" + std::to_string(attempt));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int err = errno;
    return fail("cannot create a temporary file in " + directory.string(), err);
  }
  // Takes errno before anything else can change it.
  auto abandon = [&](const char* what) {
    int err = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(what + temporary.string(), err);
  };
  // The new file keeps the permissions of the one it replaces.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
    return abandon("cannot set the permissions of ");
  if (!writeAll(fd, text)) return abandon("cannot write ");
  if (::fsync(fd) != 0) return abandon("cannot write ");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return fail("cannot write " + temporary.string(), err);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return fail("cannot replace " + target.string(), err);
  }
  // The rename itself is only durable once the directory is on disk; a
  // directory that cannot be synced still holds the complete new file.
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace vestrope
