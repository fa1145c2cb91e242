#include "platform/runtime/regular_file.h"

#include "platform/runtime/runtime.h"
#include "platform/runtime/translation.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace korv {
namespace {

#if !defined(_WIN32)
// In English, as standard error has them; the message to the user says them
// in the user's language.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return KORV_TR_NOOP("RegularFile", "it is a named pipe, not a regular file");
  if (S_ISCHR(mode)) return KORV_TR_NOOP("RegularFile", "it is a character device, not a regular file");
  if (S_ISBLK(mode)) return KORV_TR_NOOP("RegularFile", "it is a block device, not a regular file");
  if (S_ISSOCK(mode)) return KORV_TR_NOOP("RegularFile", "it is a socket, not a regular file");
  if (S_ISDIR(mode)) return KORV_TR_NOOP("RegularFile", "it is a folder, not a regular file");
  return KORV_TR_NOOP("RegularFile", "it is not a regular file");
}
#endif

}  // namespace

std::string NotARegularFile(const std::string& path) {
#if defined(_WIN32)
  const QFileInfo info(QString::fromStdString(path));
  return info.exists() && !info.isFile() ? KORV_TR_NOOP("RegularFile", "it is not a regular file")
                                         : std::string();
#else
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return S_ISREG(status.st_mode) ? std::string() : KindOf(status.st_mode);
#endif
}

FileRead ReadRegularFile(const std::string& path) {
  FileRead read;
#if defined(_WIN32)
  const QFileInfo info(QString::fromStdString(path));
  if (!info.exists()) return read;
  if (!info.isFile()) {
    read.outcome = FileRead::Outcome::Refused;
    read.problem = "it is not a regular file";
    return read;
  }
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) {
    read.outcome = FileRead::Outcome::Unreadable;
    read.problem = file.errorString().toStdString();
    return read;
  }
  read.bytes = file.readAll().toStdString();
  if (file.error() != QFileDevice::NoError) {
    read.outcome = FileRead::Outcome::Unreadable;
    read.problem = file.errorString().toStdString();
    return read;
  }
  read.outcome = FileRead::Outcome::Read;
  return read;
#else
  // Looked at before it is opened, so that opening a device has no effect of
  // its own; then opened without blocking and looked at again, in case it
  // was replaced in between.
  if (std::string kind = NotARegularFile(path); !kind.empty()) {
    read.outcome = FileRead::Outcome::Refused;
    read.problem = std::move(kind);
    return read;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return read;
    read.outcome = FileRead::Outcome::Unreadable;
    read.problem = std::strerror(errno);
    return read;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    read.outcome = FileRead::Outcome::Refused;
    read.problem = KindOf(status.st_mode);
    ::close(fd);
    return read;
  }
  // Into the string itself: runtime threads may have small stacks. The file
  // may grow while it is read, so the read goes on to its end.
  std::size_t used = 0;
  read.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  for (;;) {
    if (used == read.bytes.size()) read.bytes.resize(read.bytes.size() * 2);
    const ssize_t got = ::read(fd, read.bytes.data() + used, read.bytes.size() - used);
    if (got > 0) {
      used += static_cast<std::size_t>(got);
    } else if (got == 0) {
      read.bytes.resize(used);
      break;
    } else if (errno != EINTR) {
      read.outcome = FileRead::Outcome::Unreadable;
      read.problem = std::strerror(errno);
      ::close(fd);
      return read;
    }
  }
  ::close(fd);
  read.outcome = FileRead::Outcome::Read;
  return read;
#endif
}

void ReportRefusedFile(const std::string& path, const std::string& problem) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  {
    std::lock_guard lock(mutex);
    if (!reported.insert(path).second) return;
  }
  // A problem of the system's own (strerror) has no translation and stays as it is.
  Message(
      Fill(Tr("RegularFile",
              "Korvalin does not read %1: %2. What it holds is not used; put the file itself in its place."),
           {path, Tr("RegularFile", problem.c_str())}),
      "Korvalin", MessageIcon::Warning);
}

}  // namespace korv
