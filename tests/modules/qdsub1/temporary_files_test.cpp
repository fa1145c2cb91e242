// Temporary files: made under this process's names, and only those removed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "modules/qdsub1/temporary_files.h"
#include "platform/runtime/thread.h"

namespace qdsub1::test {
namespace {

namespace fs = std::filesystem;

// Points the system's temporary folder (TMPDIR) at a folder of the test's own.
class TemporaryFilesTest : public ::testing::Test {
 protected:
  // The module remembers the files it made for the whole process, so the list is cleared before
  // each test as well. The old TMPDIR is saved first, because the next step overwrites it.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    temp_ = fs::path(folder_.path().toStdString());
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", temp_.c_str(), 1);
    SF_CLEARTEMPFILE();
  }
  // The files are cleared while their folder still exists; folder_ is removed only when the
  // fixture is destroyed, after this method.
  void TearDown() override {
    SF_CLEARTEMPFILE();
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // Writes the file directly and not through MakeTemporaryFile, so the module does not know of it
  // and a clear has to leave it alone.
  fs::path Foreign(const std::string& name) {
    const fs::path path = temp_ / name;
    std::ofstream(path) << "not the launcher's";
    return path;
  }

  QTemporaryDir folder_;
  fs::path temp_;
  // Empty when TMPDIR was not set at all, in which case TearDown removes the variable instead of
  // setting it to an empty text.
  std::optional<std::string> saved_;
};

TEST_F(TemporaryFilesTest, ClearingRemovesOnlyTheFilesThisProgramMade) {
  const auto first = MakeTemporaryFile(".pdf");
  // An empty suffix is allowed and gives a file with a name of its own.
  const auto second = MakeTemporaryFile("");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(fs::path(*first).parent_path(), temp_);
  EXPECT_EQ(fs::path(*first).extension(), ".pdf");
  EXPECT_EQ(fs::file_size(*first), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(first->c_str(), &info), 0);
  // The mask 0777 leaves out the file type bits. What remains, 0600, is read and write for the
  // owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the user may read it";

  // Named as if this process had made them: a clean-up by pattern would take them.
  const fs::path lookalike = Foreign("korvalin-" + std::to_string(::getpid()) + "-1-00000000.pdf");
  const fs::path other = Foreign("report.pdf");

  SF_CLEARTEMPFILE();
  EXPECT_FALSE(fs::exists(*first));
  EXPECT_FALSE(fs::exists(*second));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_TRUE(fs::exists(other));

  // A clear forgets what it removed; files made afterwards go with the next one.
  const auto later = MakeTemporaryFile(".txt");
  ASSERT_TRUE(later);
  SF_CLEARTEMPFILE();
  EXPECT_FALSE(fs::exists(*later));
  EXPECT_TRUE(fs::exists(lookalike));
}

TEST_F(TemporaryFilesTest, ASuffixThatIsAPathMakesNoFile) {
  // Separators of both kinds, double dots, a colon and a zero byte are refused, since the suffix
  // becomes part of a file name.
  for (const std::string& suffix :
       std::vector<std::string>{"/x", "\\x", "../x", "..", "a:b", std::string("a\0b", 3)}) {
    EXPECT_EQ(MakeTemporaryFile(suffix), std::nullopt) << "'" << suffix << "'";
  }
  // Shows that a refused suffix leaves nothing behind, not even a file under a shortened name.
  EXPECT_TRUE(fs::is_empty(temp_));
}

TEST_F(TemporaryFilesTest, ThreadsMakingFilesAtOnceGetFilesOfTheirOwn) {
  constexpr int kThreads = 4;
  constexpr int kFilesEach = 25;
  std::mutex mutex;
  std::vector<std::string> made;
  std::set<korv::ThreadNumber> threads;
  std::vector<korv::ThreadNumber> started;
  for (int t = 0; t < kThreads; ++t) {
    started.push_back(korv::StartThread(
        [&] {
          for (int i = 0; i < kFilesEach; ++i) {
            // Called outside the lock so that the threads can really make files at the same
            // moment. The lock below guards only the test's own lists.
            const auto path = MakeTemporaryFile(".tmp");
            std::lock_guard lock(mutex);
            threads.insert(korv::CurrentThreadNumber());
            // A failed call adds nothing, so it shows up below as a count under 100.
            if (path) made.push_back(*path);
          }
        },
        64 * 1024));
  }
  for (korv::ThreadNumber thread : started) {
    // StartThread gives 0 when no thread could be started.
    ASSERT_NE(thread, 0);
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, std::chrono::seconds(10)));
  }
  EXPECT_EQ(threads, std::set<korv::ThreadNumber>(started.begin(), started.end()))
      << "each ran on its own thread";
  // 4 threads with 25 files each make 100. The next check puts the paths in a set, which drops
  // duplicates, so an equal size means that no two threads got the same file.
  ASSERT_EQ(made.size(), std::size_t{kThreads * kFilesEach});
  EXPECT_EQ(std::set<std::string>(made.begin(), made.end()).size(), made.size());
  SF_CLEARTEMPFILE();
  // An empty folder also proves that one clear, called from the main thread, removes the files
  // made by other threads.
  EXPECT_TRUE(fs::is_empty(temp_));
}

}  // namespace
}  // namespace qdsub1::test
