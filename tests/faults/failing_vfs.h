// An SQLite VFS for tests that fails one chosen file operation.
//
// Registered as the default VFS, it hands every call to the VFS that was the
// default before (the operating system's) and counts the reads, writes,
// syncs and lock steps of every file SQLite opens through it: the database,
// its journal, temporary files. Armed with a kind and a number N, the Nth
// operation of that kind fails as the disk would fail it (an I/O error) and
// every other operation goes through; disarmed, it only counts.
//
// One per process (FailingVfs::Install); the counters are atomic, so the
// data module's connections on any thread go through it.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>

namespace korv::test {

enum class FileOperation : int { Read, Write, Sync, Lock };
inline constexpr FileOperation kFileOperations[] = {FileOperation::Read, FileOperation::Write,
                                                    FileOperation::Sync, FileOperation::Lock};

inline const char* NameOf(FileOperation operation) {
  switch (operation) {
    case FileOperation::Read:
      return "read";
    case FileOperation::Write:
      return "write";
    case FileOperation::Sync:
      return "sync";
    case FileOperation::Lock:
      return "lock";
  }
  return "?";
}

class FailingVfs {
 public:
  // Makes the shim SQLite's default VFS (once); later calls return it again.
  static FailingVfs& Install() {
    static FailingVfs* shim = [] {
      auto* made = new FailingVfs;  // lives as long as the process: SQLite keeps a pointer to it
      sqlite3_initialize();
      made->real_ = sqlite3_vfs_find(nullptr);
      made->vfs_ = *made->real_;
      made->vfs_.zName = "korvalin-test-failing";
      made->vfs_.szOsFile = static_cast<int>(sizeof(File)) + made->real_->szOsFile;
      made->vfs_.pAppData = made;
      made->vfs_.xOpen = &Open;
      sqlite3_vfs_register(&made->vfs_, 1);
      return made;
    }();
    return *shim;
  }

  // From now on the `nth` operation of `kind` (counted from this call, 1 for
  // the next one) fails; the counts start again at zero.
  void Arm(FileOperation kind, std::int64_t nth) {
    ResetCounts();
    failKind_.store(static_cast<int>(kind));
    failAt_.store(nth);
  }
  // Nothing fails any more; the counts start again at zero.
  void Disarm() {
    failAt_.store(0);
    ResetCounts();
  }
  std::int64_t Count(FileOperation kind) const { return counts_[static_cast<int>(kind)].load(); }
  // Whether the armed operation has been reached (and failed).
  bool Failed() const { return failed_.load(); }

 private:
  struct File {
    sqlite3_file base;  // pMethods: the shim's methods
    FailingVfs* owner;
    sqlite3_file* real;  // the real file, right after this header
    sqlite3_io_methods methods;
  };

  FailingVfs() = default;

  void ResetCounts() {
    for (auto& count : counts_) count.store(0);
    failed_.store(false);
  }

  // Counts one operation; true when it is the one to fail.
  bool Fails(FileOperation kind) {
    const std::int64_t n = counts_[static_cast<int>(kind)].fetch_add(1) + 1;
    if (failAt_.load() != 0 && failKind_.load() == static_cast<int>(kind) && n == failAt_.load()) {
      failed_.store(true);
      return true;
    }
    return false;
  }

  static File& Of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
  static sqlite3_file* Real(sqlite3_file* file) { return Of(file).real; }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = static_cast<FailingVfs*>(vfs->pAppData);
    File& wrapper = Of(file);
    wrapper.owner = shim;
    wrapper.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
    wrapper.base.pMethods = nullptr;
    const int code = shim->real_->xOpen(shim->real_, name, wrapper.real, flags, outFlags);
    if (wrapper.real->pMethods == nullptr) return code;
    // The real file's methods with the shim's in their place, kept with the
    // file (the real VFS may give files of different kinds different ones).
    sqlite3_io_methods& methods = wrapper.methods;
    methods = *wrapper.real->pMethods;
    methods.xClose = &Close;
    methods.xRead = &Read;
    methods.xWrite = &Write;
    methods.xTruncate = &Truncate;
    methods.xSync = &Sync;
    methods.xFileSize = &FileSize;
    methods.xLock = &Lock;
    methods.xUnlock = &Unlock;
    methods.xCheckReservedLock = &CheckReservedLock;
    methods.xFileControl = &FileControl;
    methods.xSectorSize = &SectorSize;
    methods.xDeviceCharacteristics = &DeviceCharacteristics;
    if (methods.iVersion >= 2) {
      methods.xShmMap = &ShmMap;
      methods.xShmLock = &ShmLock;
      methods.xShmBarrier = &ShmBarrier;
      methods.xShmUnmap = &ShmUnmap;
    }
    if (methods.iVersion >= 3) {
      methods.xFetch = &Fetch;
      methods.xUnfetch = &Unfetch;
    }
    wrapper.base.pMethods = &wrapper.methods;
    return code;
  }

  static int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }
  static int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (Of(file).owner->Fails(FileOperation::Read)) return SQLITE_IOERR_READ;
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
  }
  static int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (Of(file).owner->Fails(FileOperation::Write)) return SQLITE_IOERR_WRITE;
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
  }
  static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
  }
  static int Sync(sqlite3_file* file, int flags) {
    if (Of(file).owner->Fails(FileOperation::Sync)) return SQLITE_IOERR_FSYNC;
    return Real(file)->pMethods->xSync(Real(file), flags);
  }
  static int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
  }
  static int Lock(sqlite3_file* file, int level) {
    if (Of(file).owner->Fails(FileOperation::Lock)) return SQLITE_IOERR_LOCK;
    return Real(file)->pMethods->xLock(Real(file), level);
  }
  static int Unlock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xUnlock(Real(file), level);
  }
  static int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
  }
  static int FileControl(sqlite3_file* file, int op, void* argument) {
    return Real(file)->pMethods->xFileControl(Real(file), op, argument);
  }
  static int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
  static int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
  }
  static int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
  }
  static int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    if (Of(file).owner->Fails(FileOperation::Lock)) return SQLITE_IOERR_SHMLOCK;
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
  }
  static void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
  static int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
  }
  static int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
  }
  static int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, pointer);
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  std::atomic<std::int64_t> counts_[4] = {};
  std::atomic<int> failKind_{0};
  std::atomic<std::int64_t> failAt_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace korv::test
