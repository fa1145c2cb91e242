#include "modules/qdsub1/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "modules/qdsub1/service_journal_p.h"
#include "modules/qdsub1/temporary_files_p.h"

namespace qdsub1 {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNamePrefix = "korvalin-";
// A name taken by another program is tried again with new random digits,
// this many times in all.
constexpr int kCreateAttempts = 16;

struct Record {
  std::mutex mutex;
  std::vector<fs::path> files;
};

Record& Made() {
  // Never destroyed: a thread may still make or clear a file while the
  // process exits.
  static Record* record = new Record;
  return *record;
}

std::atomic<std::uint64_t> g_sequence{0};

bool IsSafeSuffix(std::string_view suffix) {
  if (suffix.find("..") != std::string_view::npos) return false;
  for (const char c : suffix) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return true;
}

long ProcessId() {
#if defined(_WIN32)
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(::getpid());
#endif
}

std::string RandomHex() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = generator();
  std::string text(8, '0');
  for (char& digit : text) {
    digit = kHex[bits & 0xF];
    bits >>= 4;
  }
  return text;
}

// Creates `path` only if nothing of that name exists, so a file or link put
// there by someone else is never opened or overwritten. 0 when made, else errno.
int CreateExclusive(const fs::path& path) {
#if defined(_WIN32)
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return errno;
  _close(fd);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  ::close(fd);
#endif
  return 0;
}

}  // namespace

std::optional<std::string> MakeTemporaryFile(std::string_view suffix) {
  if (!IsSafeSuffix(suffix)) return std::nullopt;
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  if (error) return std::nullopt;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string name = std::string(kNamePrefix) + std::to_string(ProcessId()) + "-" +
                             std::to_string(g_sequence.fetch_add(1) + 1) + "-" + RandomHex() +
                             std::string(suffix);
    const fs::path path = folder / name;
    const int result = CreateExclusive(path);
    if (result == EEXIST) continue;
    if (result != 0) return std::nullopt;
    Record& made = Made();
    std::lock_guard lock(made.mutex);
    made.files.push_back(path);
    return path.string();
  }
  return std::nullopt;
}

void SF_CLEARTEMPFILE() {
  JournalService("SF_CLEARTEMPFILE");
  RemoveTemporaryFiles();
}

void RemoveTemporaryFiles() {
  std::vector<fs::path> files;
  {
    Record& made = Made();
    std::lock_guard lock(made.mutex);
    files.swap(made.files);
  }
  for (const fs::path& file : files) {
    std::error_code error;
    fs::remove(file, error);
  }
}

}  // namespace qdsub1
