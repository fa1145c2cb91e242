/*
 * Finds the folder and file names of module libraries, and reads a library's headers before the
 * system's loader maps it. DefaultModulesFolder builds on ProgramFolder, which asks the operating
 * system for the running program's path. CheckLibraryFile opens the file and passes the descriptor
 * and length to CheckElf, which holds the headers' offsets against that length. An empty string
 * from the checks means no objection; other text is the reason, worded to fit into a longer
 * message.
 */
#include "modules/loader/module_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#if defined(__ELF__)
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>
#endif

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#include <vector>
#endif

namespace korv {
namespace {

std::filesystem::path ProgramPath() {
#if defined(_WIN32)
  std::wstring buffer(MAX_PATH, L'\0');
  // A path that does not fit is cut and the buffer's size returned, so a length equal to the size
  // means another try with twice the room: 260, 520, 1040 characters.
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
#elif defined(__APPLE__)
  std::uint32_t size = 0;
  // With size 0 this call fails on purpose and only stores the size needed.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  // Symbolic links are resolved so that the folder is the real program's; if that fails, the
  // unresolved path still serves.
  std::error_code error;
  auto path = std::filesystem::canonical(buffer.data(), error);
  return error ? std::filesystem::path(buffer.data()) : path;
#else
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
#endif
}

#if defined(__ELF__)
// This program's own kind of library, which is the only kind it can load.
constexpr unsigned char kElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kElfData = ELFDATA2LSB;
#else
constexpr unsigned char kElfData = ELFDATA2MSB;
#endif
#if defined(__x86_64__)
constexpr std::uint16_t kElfMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kElfMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kElfMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t kElfMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t kElfMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr std::uint16_t kElfMachine = EM_PPC64;
#else
#define KORV_ELF_MACHINE_UNCHECKED 1
#endif

// Reads `size` bytes at `offset`; false when the file has fewer.
bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  // pread may deliver less than asked, so the rest is fetched in further rounds; end of file and
  // an error both give false.
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    bytes += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// True when [offset, offset + size) lies inside a file of `length` bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t length) {
  // Subtracting avoids the overflow that offset + size could have with damaged values. For length
  // 100, offset 90 and size 20, the test is 20 <= 10, so false; the first comparison keeps length
  // - offset from wrapping.
  return offset <= length && size <= length - offset;
}

std::string CheckElf(int fd, std::uint64_t length) {
  ElfW(Ehdr) header;
  if (!ReadAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return "it has no library header";
  }
  // This comes before any field after e_ident is used: ElfW lays the header out for this program's
  // own word size and byte order.
  if (header.e_ident[EI_CLASS] != kElfClass || header.e_ident[EI_DATA] != kElfData) {
    return "it was built for another kind of computer (" +
           std::string(header.e_ident[EI_CLASS] == ELFCLASS64 ? "64" : "32") + "-bit or other byte order)";
  }
#if !defined(KORV_ELF_MACHINE_UNCHECKED)
  if (header.e_machine != kElfMachine) {
    return "it was built for another kind of processor (machine " + std::to_string(header.e_machine) + ")";
  }
#endif
  if (header.e_type != ET_DYN) return "it is not a shared library";
  // The table is read below as an array of this structure, so its entry size must match exactly.
  if (header.e_phentsize != sizeof(ElfW(Phdr)) ||
      !Inside(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), length)) {
    return "the file is cut short or damaged: its segment table is not inside it";
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!segments.empty() &&
      !ReadAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr)))) {
    return "the file is cut short: its segment table cannot be read";
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ElfW(Phdr)& segment = segments[i];
    // The size in the file counts, not the size in memory, whose excess is filled with zeros. In a
    // file of 5000 bytes, a segment at 4096 with 2000 bytes fails (2000 > 904) and is reported as
    // ending at byte 6096.
    if (segment.p_type == PT_LOAD && !Inside(segment.p_offset, segment.p_filesz, length)) {
      return "the file is cut short: it has " + std::to_string(length) + " bytes, its loadable segment " +
             std::to_string(i) + " ends at byte " + std::to_string(segment.p_offset + segment.p_filesz);
    }
  }
  // A library without a section table passes. Linkers usually put the table near the end, so it
  // can reveal a lost tail that the segments do not.
  if (header.e_shnum > 0 &&
      (header.e_shentsize != sizeof(ElfW(Shdr)) ||
       !Inside(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)), length))) {
    return "the file is cut short: it has " + std::to_string(length) +
           " bytes, its section table ends at byte " +
           std::to_string(header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize);
  }
  return {};
}
#endif

}  // namespace

std::string CheckLibraryFile(const std::string& path) {
#if defined(__ELF__)
  // Without blocking: a named pipe in its place must not hold the launcher up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("it cannot be read (") + std::strerror(errno) + ")";
  struct stat status {};
  std::string reason;
  // Asking the descriptor, not the path, gives the type and length of the very file that CheckElf
  // reads, even if the path is replaced meanwhile.
  if (::fstat(fd, &status) != 0) {
    reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
  } else if (!S_ISREG(status.st_mode)) {
    reason = "it is not a file";
  } else {
    reason = CheckElf(fd, static_cast<std::uint64_t>(status.st_size));
  }
  ::close(fd);
  return reason;
#else
  std::error_code error;
  // With the error argument a missing file gives false instead of an exception, and so the same
  // reason.
  return std::filesystem::is_regular_file(path, error) ? std::string() : std::string("it is not a file");
#endif
}

std::string ProgramFolder() {
  const std::filesystem::path program = ProgramPath();
  // Without the program's own path (an unusual /proc setup), the current
  // folder is the best guess left; what is looked for there names the folder.
  std::error_code error;
  return (program.empty() ? std::filesystem::current_path(error) : program.parent_path()).string();
}

std::string ModuleFileName(std::string_view name) {
#if defined(_WIN32)
  return std::string(name) + ".dll";
#else
  std::string lower(name);
  // The character goes through unsigned char because tolower is undefined for other negative
  // values than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#if defined(__APPLE__)
  return "lib" + lower + ".dylib";
#else
  return "lib" + lower + ".so";
#endif
#endif
}

std::string DefaultModulesFolder() {
  const std::filesystem::path folder(ProgramFolder());
  std::error_code error;
  const std::filesystem::path beside = folder / "modules";
  if (std::filesystem::is_directory(beside, error)) return beside.string();
  // An installed launcher: bin/korvapp with its modules under lib/korvalin/modules.
  const std::filesystem::path installed = (folder / KORV_BIN_TO_MODULES_DIR).lexically_normal();
  if (std::filesystem::is_directory(installed, error)) return installed.string();
  // With neither folder there, the one beside the program is returned, so later failures name a
  // definite path.
  return beside.string();
}

}  // namespace korv
