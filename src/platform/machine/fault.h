#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vestrope::platform {

// What went wrong with a file. The core reports these; the program on top
// of it turns each into its own message.
enum class FaultKind {
  missing,        // no such file or directory
  cannotOpen,     // the file is there but cannot be opened (permissions, a directory)
  readError,      // the system failed a read
  writeError,     // the system failed a write, a flush or a close, or the file could not be put in
                  // place
  wrongType,      // the header's type letter or format code is not the file's
  otherDatabase,  // the header belongs to another database than the NAME file's
  badHeader,      // a header value that cannot be used (a count out of range)
  noMemory,       // a table the file needs could not be had
  noRecords,      // the database holds nobody to work on
  tooLarge,       // larger than any file of its kind can be
  badContent,     // the content breaks a rule of its format
};

// A fault and the file it happened to.
struct Fault {
  FaultKind kind = FaultKind::readError;
  // Which file of the caller's it is ("NAME", "INDEX"); empty when the
  // caller has only the one.
  std::string_view role;
  // The file's name exactly as the caller held it, padding included.
  std::string file;
  // errno where the system gave one, else 0.
  int err = 0;
  // The fault in one line, where the layer that found it words it itself
  // (which rule of the state file a member breaks); empty otherwise.
  std::string reason;
};

// A fault its layer has put in words, with the errno behind it where
// the system gave one.
inline Fault worded(FaultKind kind, std::string reason, int err = 0) {
  Fault fault;
  fault.kind = kind;
  fault.err = err;
  fault.reason = std::move(reason);
  return fault;
}

// A value, or the fault that kept it from being made. A layer whose
// faults are its own (the file table's) names their type as `E`.
template <class T, class E = Fault>
class Result {
 public:
  Result(T value) : content_(std::move(value)) {}  // NOLINT: implicit by design
  Result(E fault) : content_(std::move(fault)) {}  // NOLINT: implicit by design

  bool ok() const { return content_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(content_); }
  const T& value() const& { return std::get<0>(content_); }
  T&& value() && { return std::get<0>(std::move(content_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& fault() const { return std::get<1>(content_); }

 private:
  std::variant<T, E> content_;
};

// An object held elsewhere (an open file the table keeps), or the fault
// that kept it from being had: never a null pointer.
template <class T, class E>
class Result<T&, E> {
 public:
  Result(T& value) : content_(&value) {}           // NOLINT: implicit by design
  Result(E fault) : content_(std::move(fault)) {}  // NOLINT: implicit by design

  bool ok() const { return content_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() const { return *std::get<0>(content_); }
  T& operator*() const { return value(); }
  T* operator->() const { return &value(); }

  const E& fault() const { return std::get<1>(content_); }

 private:
  std::variant<T*, E> content_;
};

// What a write, a flush or a close came to: done, or failed with the
// errno the system gave (0 when it gave none). A writer hands one back
// for every line, so it holds no text and costs nothing when it goes well.
class WriteStatus {
 public:
  static constexpr WriteStatus done() { return {}; }
  static constexpr WriteStatus failed(int err) {
    WriteStatus status;
    status.failed_ = true;
    status.err_ = err;
    return status;
  }
  constexpr bool ok() const { return !failed_; }
  constexpr explicit operator bool() const { return ok(); }
  constexpr int err() const { return err_; }

 private:
  bool failed_ = false;
  int err_ = 0;
};

// The result of a step that makes no value.
using Status = Result<std::monostate>;
inline Status done() { return std::monostate{}; }

}  // namespace vestrope::platform
