/*
 * Opens files, ports and the screen by name and owns every object it hands out until close() or
 * closeAll(). A name is first sorted into port or file, then resolved to a path, opened without
 * blocking, and checked by fstat on the descriptor itself, so the checks hold for what was really
 * opened. Each opened object is also entered in identities_ with its device and inode, which is
 * how a second name for an open file is recognized before that file is emptied or removed.
 */
#include "platform/os/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

namespace vestrope::platform {

namespace {

// An unset or empty variable, trailing characters ("500ms"), zero, a negative number or more than
// a day (86400000) all give the default. The upper limit also keeps the cast within int and turns
// away the LONG_MAX that strtol returns on overflow.
int deviceTimeoutMs() {
  const char* text = std::getenv(kDeviceTimeoutVariable);
  if (text == nullptr || *text == '\0') return kDeviceTimeoutMs;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 24L * 60 * 60 * 1000) return kDeviceTimeoutMs;
  return static_cast<int>(value);
}

// Returns the exact path if it exists, else one rebuilt part by part with letter case ignored. An
// empty name gives an empty path, which openFd and remove report as missing.
std::filesystem::path resolveIn(const std::filesystem::path& directory, std::string_view name) {
  namespace fs = std::filesystem;
  fs::path given{std::string(trimName(name))};
  if (given.empty()) return given;
  fs::path base = given.is_absolute() || directory.empty() ? fs::path() : directory;
  fs::path full = base / given;
  std::error_code ec;
  if (fs::exists(full, ec)) return full;

  // Find each missing part whatever the case of its letters.
  fs::path built = given.is_absolute() ? given.root_path() : base;
  // Once a part has no match in any case, the remaining parts are appended as given. If only
  // "data" exists, "DATA/New.txt" becomes "data/New.txt", so a file to be created keeps the
  // spelling of its name.
  bool searching = true;
  for (const fs::path& part : given.relative_path()) {
    fs::path next = built / part;
    if (searching && !fs::exists(next, ec)) {
      bool found = false;
      // An empty path cannot be listed, so the current directory is read as "."; the result is
      // still built on the empty path and stays relative.
      fs::path dir = built.empty() ? fs::path(".") : built;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (equalsIgnoringCase(candidate, part.string())) {
          next = built / candidate;
          found = true;
          break;
        }
      }
      if (!found) searching = false;
    }
    built = next;
  }
  return built;
}

}  // namespace

std::filesystem::path suiteDirectory(const std::filesystem::path& statePath) {
  return statePath.parent_path();
}

FileTable::FileTable(Screen& screen, DeviceMap devices, std::filesystem::path directory)
    : screen_(screen), devices_(std::move(devices)), directory_(std::move(directory)) {
  // try_emplace leaves the caller's entries alone and adds only the names they lack.
  for (auto& [name, path] : defaultDevices()) devices_.try_emplace(name, path);
  wait_.timeoutMs = deviceTimeoutMs();
}

FileTable::~FileTable() { closeAll(); }

std::filesystem::path FileTable::resolve(std::string_view name) const {
  return resolveIn(directory_, name);
}

// A name that is no port, or a port without an entry, gives an empty path with cups false. The
// value of a port entry is resolved like a file name, so a relative one lies under directory_.
DeviceTarget FileTable::deviceTarget(std::string_view name) const {
  DeviceTarget target;
  if (!isPortName(name)) return target;
  auto found = devices_.find(portKey(name));
  if (found == devices_.end()) return target;
  if (isCupsDestination(found->second)) {
    target.cups = true;
    target.queue = cupsQueue(found->second);
    target.kind = cupsJobKind(found->second);
    return target;
  }
  target.path = resolveIn(directory_, found->second);
  return target;
}

std::filesystem::path FileTable::devicePath(std::string_view port) const {
  return deviceTarget(port).path;
}

std::filesystem::path FileTable::outputPath(std::string_view name) const {
  return isPortName(name) ? devicePath(name) : resolve(name);
}

namespace {

FileFault fault(FileError error, int err) { return FileFault{error, err}; }

FileError errorOfErrno(int err) {
  return err == ENOENT || err == ENOTDIR ? FileError::missing : FileError::failed;
}

}  // namespace

// Never waits: a FIFO without its other end fails at once (or, read,
// opens at once) instead of blocking the program.
FileTable::Descriptor FileTable::openFd(const std::filesystem::path& path, int flags) {
  if (path.empty()) return fault(FileError::missing, ENOENT);
  // O_NOCTTY keeps a serial line from becoming the program's controlling terminal. O_NONBLOCK
  // stays set on the returned descriptor, so it governs later writes to a port as well as the
  // open.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    int err = errno;
    return fault(errorOfErrno(err), err);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return fault(FileError::failed, EISDIR);
  }
  return fd;
}

// Accepts regular files only; a FIFO or device that opened is closed again and reported as
// notFile.
FileTable::Descriptor FileTable::openInput(std::string_view name) {
  if (isPortName(name)) return fault(FileError::notFile, EINVAL);
  Descriptor opened = openFd(resolve(name), O_RDONLY);
  if (!opened) return opened;
  const int fd = *opened;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fault(FileError::notFile, EINVAL);
  }
  return fd;
}

// A port is never created and never emptied; a file is created or
// emptied, but never a device. `fileOnly` refuses a FIFO or socket too.
FileTable::Descriptor FileTable::openOutput(std::string_view name, bool fileOnly) {
  const bool port = isPortName(name);
  if (port && deviceTarget(name).cups) return fault(FileError::notFile, EINVAL);
  std::filesystem::path path = port ? devicePath(name) : resolve(name);
  // This must come before the file is emptied below, or creating a file that is still being read
  // here would destroy its content. A file that does not exist yet fails the stat inside and is
  // never busy.
  if (!port && !path.empty() && isOpenHere(path)) return fault(FileError::busy, EBUSY);
  Descriptor opened = openFd(path, port ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT);
  if (!opened) return opened;
  const int fd = *opened;
  auto refuse = [&](FileError value, int err) -> Descriptor {
    ::close(fd);
    return fault(value, err);
  };
  struct stat info {};
  // errno is read as an argument, before refuse closes the descriptor and may change it.
  if (::fstat(fd, &info) != 0) return refuse(FileError::failed, errno);
  if (S_ISBLK(info.st_mode)) return refuse(FileError::notFile, EINVAL);
  if (port) {
    // Compares the opened node, so two port names mapped to the same device cannot both be open.
    if (isOpenHere(info.st_dev, info.st_ino)) return refuse(FileError::busy, EBUSY);
  } else if (S_ISREG(info.st_mode)) {
    // Emptied here and not by O_TRUNC in the open, so that the type is known first and a refused
    // target is left as it was.
    if (::ftruncate(fd, 0) != 0) return refuse(FileError::failed, errno);
  } else if (fileOnly && !S_ISCHR(info.st_mode)) {
    // Character devices pass even with fileOnly, so text can be written to /dev/null.
    return refuse(FileError::notFile, EINVAL);
  }
  return fd;
}

bool FileTable::isOpenHere(std::uint64_t device, std::uint64_t inode) const {
  for (const Identity& id : identities_) {
    if (id.device == device && id.inode == inode) return true;
  }
  return false;
}

bool FileTable::isOpenHere(const std::filesystem::path& path) const {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && isOpenHere(info.st_dev, info.st_ino);
}

// Screen and print job channels come with fd -1 and keep zeros for device and inode; the entry
// still lets forget() find them by address.
void FileTable::track(const void* file, int fd) {
  Identity id{file, 0, 0};
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0) {
    id.device = info.st_dev;
    id.inode = info.st_ino;
  }
  identities_.push_back(std::move(id));
}

FileStatus FileTable::probe(std::string_view name) {
  Descriptor opened = openInput(name);
  if (!opened) return opened.fault();
  ::close(*opened);
  return std::monostate{};
}

namespace {

// A file made over `fd`, which closes it; when no memory can be had for
// it, the descriptor is closed here.
template <class File, class Make>
std::unique_ptr<File> owning(int fd, Make make) {
  try {
    return std::unique_ptr<File>(make());
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw;
  }
}

}  // namespace

Opened<RecordFile> FileTable::openRecords(std::string_view name, int recordLength) {
  Descriptor opened = openInput(name);
  if (!opened) return opened.fault();
  const int fd = *opened;
  struct stat info {};
  ::fstat(fd, &info);
  // The list holds pointers, so the object keeps its address while other files are opened and
  // closed; it is valid until close() is given that address.
  records_.push_back(
      owning<RecordFile>(fd, [&] { return new RecordFile(fd, recordLength, info.st_size); }));
  track(records_.back().get(), fd);
  return *records_.back();
}

Opened<TextReader> FileTable::openText(std::string_view name) {
  Descriptor opened = openInput(name);
  if (!opened) return opened.fault();
  const int fd = *opened;
  readers_.push_back(owning<TextReader>(fd, [&] { return new TextReader(fd); }));
  track(readers_.back().get(), fd);
  return *readers_.back();
}

Opened<TextWriter> FileTable::createText(std::string_view name) {
  Descriptor opened = openOutput(name, true);
  if (!opened) return opened.fault();
  const int fd = *opened;
  writers_.push_back(std::unique_ptr<TextWriter>(new TextWriter(fd, &wait_)));
  track(writers_.back().get(), fd);
  return *writers_.back();
}

FileStatus FileTable::remove(std::string_view name) {
  if (isPortName(name)) return fault(FileError::notFile, EINVAL);
  std::filesystem::path path = resolve(name);
  if (path.empty()) return fault(FileError::missing, ENOENT);
  // The stat inside follows links, so a link to a file that is open here is refused too, although
  // unlink would take away only the link.
  if (isOpenHere(path)) return fault(FileError::busy, EBUSY);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return fault(FileError::failed, EISDIR);
  // unlink takes a link itself away, never the file it names.
  if (::unlink(path.c_str()) != 0) {
    int err = errno;
    return fault(errorOfErrno(err), err);
  }
  return std::monostate{};
}

Opened<Channel> FileTable::openChannel(std::string_view device) {
  return openChannel(device, std::string_view());
}

Opened<Channel> FileTable::openChannel(std::string_view device, std::string_view jobName,
                                       const PageShape& shape) {
  // CUPS targets are settled first, since they have no path to open; then the screen, and whatever
  // remains goes through openOutput, where a FIFO is allowed.
  if (DeviceTarget target = deviceTarget(device); target.cups) {
    // A name no queue can have is refused before the scheduler is asked;
    // a program without print jobs has no printer there.
    if (!isValidQueue(target.queue)) return fault(FileError::failed, EINVAL);
    if (!printJobs_) return fault(FileError::failed, ENODEV);
    Result<std::unique_ptr<PrintJob>> job =
        printJobs_({target.queue, std::string(jobName), target.kind, shape, wait_.timeoutMs});
    if (!job) return fault(FileError::failed, job.fault().err);
    channels_.push_back(std::unique_ptr<Channel>(new Channel(std::move(*job))));
    track(channels_.back().get(), -1);
    return *channels_.back();
  }
  if (isScreenName(device)) {
    channels_.push_back(std::unique_ptr<Channel>(new Channel(&screen_)));
    track(channels_.back().get(), -1);
    return *channels_.back();
  }
  Descriptor opened = openOutput(device, false);
  if (!opened) return opened.fault();
  const int fd = *opened;
  channels_.push_back(std::unique_ptr<Channel>(new Channel(fd, &wait_)));
  track(channels_.back().get(), fd);
  return *channels_.back();
}

void FileTable::forget(const void* file) {
  std::erase_if(identities_, [file](const Identity& id) { return id.file == file; });
}

// The address is only compared, never followed, so one that is not in any list changes nothing.
// Erasing the owning pointer destroys the object, and a channel closes its descriptor then.
void FileTable::close(const void* file) {
  forget(file);
  std::erase_if(records_, [file](const auto& p) { return p.get() == file; });
  std::erase_if(readers_, [file](const auto& p) { return p.get() == file; });
  std::erase_if(writers_, [file](const auto& p) { return p.get() == file; });
  std::erase_if(channels_, [file](const auto& p) { return p.get() == file; });
}

void FileTable::closeAll() {
  identities_.clear();
  records_.clear();
  readers_.clear();
  writers_.clear();
  channels_.clear();
}

std::size_t FileTable::openCount() const {
  return records_.size() + readers_.size() + writers_.size() + channels_.size();
}

// When both files exist, device and inode decide, so hard links and symbolic links to one file
// count as the same. When only one exists they differ. When neither does, the normalized absolute
// paths are compared, so "out/./a" equals "out/a".
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  struct stat first {};
  struct stat second {};
  const bool firstThere = ::stat(a.c_str(), &first) == 0;
  const bool secondThere = ::stat(b.c_str(), &second) == 0;
  if (firstThere && secondThere)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  if (firstThere || secondThere) return false;
  std::error_code ec;
  std::filesystem::path x = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  std::filesystem::path y = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  return !ec && x == y;
}

}  // namespace vestrope::platform
