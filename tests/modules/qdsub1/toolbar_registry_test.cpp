// SF_GETTOOLBARREG: each user's toolbars come back where that user left them.
#include "qdsub1_test_support.h"

#include "modules/qdsub1/toolbar_registry.h"
#include "platform/runtime/registry.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace qdsub1::test {
namespace {

// Saves and loads toolbar places through SF_GETTOOLBARREG against a registry store inside the
// test's folder. The current user's id picks the key and the toolbar number picks the value, so
// the tests switch users with As() and then look at what comes back. The refusal tests also check
// that the caller's group keeps its values and that the store has no files. The last test blocks
// the store with a lock file to see a failed save reported.
class ToolbarRegistryTest : public InstallationTest {
 protected:
  // Sets the id without a log-in, which also lets a test use ids that LOGIN would refuse.
  void As(std::string_view user) { GV::CSYSTEM.SysUserId = user; }
  // Looks through all folders below the store's root and counts regular files only, so empty
  // folders do not matter. A root that does not exist yet means that nothing was written.
  bool StoreHasFiles() const {
    const fs::path root = home_ / "registry";
    if (!fs::exists(root)) return false;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) return true;
    }
    return false;
  }
};

bool Same(const TOOLBARGROUP& a, const TOOLBARGROUP& b) {
  return a.DOCKED == b.DOCKED && a.XPOS == b.XPOS && a.YPOS == b.YPOS;
}

TEST_F(ToolbarRegistryTest, SavedStateComesBackPerUserAndPerToolbar) {
  TOOLBARGROUP annFirst{2, 120, 0};
  // The negative position checks that the sign survives the way through the store.
  TOOLBARGROUP annSecond{16, -40, 300};
  TOOLBARGROUP bobFirst{8, 5, 7};
  As(kAnn);
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegSave, 1, annFirst), kToolbarRegOk);
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegSave, 2, annSecond), kToolbarRegOk);
  As(kBob);
  // Bob saves toolbar 1 after ann did. If both shared a key, ann's place would be lost, and
  // loading it again below would show bob's.
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegSave, 1, bobFirst), kToolbarRegOk);

  TOOLBARGROUP loaded{};
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 1, loaded), kToolbarRegOk);
  EXPECT_TRUE(Same(loaded, bobFirst));
  TOOLBARGROUP nothing{};
  // Only ann has saved toolbar 2, so bob gets kToolbarRegNotStored and not her place.
  EXPECT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 2, nothing), kToolbarRegNotStored);
  EXPECT_TRUE(Same(nothing, TOOLBARGROUP{0, 0, 0})) << "nothing stored leaves the group at zero";

  As(kAnn);
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 1, loaded), kToolbarRegOk);
  EXPECT_TRUE(Same(loaded, annFirst));
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 2, loaded), kToolbarRegOk);
  EXPECT_TRUE(Same(loaded, annSecond));

  // A later save replaces the whole state.
  TOOLBARGROUP moved{4, 9, 11};
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegSave, 1, moved), kToolbarRegOk);
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 1, loaded), kToolbarRegOk);
  EXPECT_TRUE(Same(loaded, moved));
}

TEST_F(ToolbarRegistryTest, EachToolbarIsOneValueSoASaveIsWrittenWhole) {
  As(kAnn);
  TOOLBARGROUP group{2, 120, -3};
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegSave, 2, group), kToolbarRegOk);
  // The three numbers are kept as one text in the order docked, x, y. With a value for each
  // number, a save broken off halfway could mix an old place with a new one.
  EXPECT_EQ(korv::Registry::Get(ToolbarKeyOf(kAnn), "Toolbar2"), "2,120,-3");
  EXPECT_EQ(ToolbarKeyOf(kAnn), "Software\\Vrim Software\\Korvalin\\Toolbars\\ann");
}

TEST_F(ToolbarRegistryTest, AUserIdThatCouldLeaveItsKeyIsRefused) {
  const std::string ids[] = {
      "", "../ann", "ann/..", "a/b", "a\\b", "c:", ".ann", "a..b", std::string("a\0b", 3), "a\nb"};
  for (const std::string& id : ids) {
    // The view carries the length, so the id with a zero byte arrives with all three characters
    // and is not cut to a harmless "a".
    GV::CSYSTEM.SysUserId.set(std::string_view(id));
    TOOLBARGROUP group{2, 1, 1};
    EXPECT_EQ(SF_GETTOOLBARREG(kToolbarRegSave, 1, group), kToolbarRegUnsafeUserId) << "id '" << id << "'";
    EXPECT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 1, group), kToolbarRegUnsafeUserId) << "id '" << id << "'";
    // Neither the save nor the load may touch the group, so it still holds what it was made with.
    EXPECT_TRUE(Same(group, TOOLBARGROUP{2, 1, 1}));
    EXPECT_TRUE(ToolbarKeyOf(id).empty());
  }
  EXPECT_FALSE(StoreHasFiles()) << "nothing was written anywhere";
}

TEST_F(ToolbarRegistryTest, UnknownModesAndToolbarsAndUnreadableValuesLeaveTheGroupAlone) {
  As(kAnn);
  // Modes 0 and 3 lie on either side of load (1) and save (2), and toolbars 0 and 3 on either side
  // of the two that exist. The row with -1 tries a save with a negative number.
  const struct {
    std::int16_t mode;
    std::int16_t toolbar;
    ToolbarRegResult expected;
  } calls[] = {{0, 1, kToolbarRegBadMode},
               {3, 1, kToolbarRegBadMode},
               {1, 0, kToolbarRegBadToolbar},
               {1, 3, kToolbarRegBadToolbar},
               {2, -1, kToolbarRegBadToolbar}};
  for (const auto& call : calls) {
    TOOLBARGROUP group{8, 2, 3};
    EXPECT_EQ(SF_GETTOOLBARREG(call.mode, call.toolbar, group), call.expected)
        << "mode " << call.mode << ", toolbar " << call.toolbar;
    EXPECT_TRUE(Same(group, TOOLBARGROUP{8, 2, 3}));
  }
  // Has to be checked before the next loop, which writes to the store itself.
  EXPECT_FALSE(StoreHasFiles());

  // A word for a number, too few and too many numbers, a number too large, an empty text and the
  // wrong separator. An empty value counts as unreadable and not as absent.
  for (const char* stored : {"2,abc,0", "2,1", "2,1,2,3", "99999,1,1", "", "2;1;1"}) {
    ASSERT_TRUE(korv::Registry::Put(ToolbarKeyOf(kAnn), "Toolbar1", stored));
    TOOLBARGROUP group{8, 2, 3};
    EXPECT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 1, group), kToolbarRegUnreadable) << "'" << stored << "'";
    // The first number of "2,abc,0" can be read, yet it must not reach the group: either all three
    // are taken over or none.
    EXPECT_TRUE(Same(group, TOOLBARGROUP{8, 2, 3})) << "'" << stored << "'";
  }
}

TEST_F(ToolbarRegistryTest, ASaveThatCouldNotBeMadeIsSaidOnStandardErrorAndInTheJournal) {
  As(kAnn);
  TOOLBARGROUP group{2, 120, 0};
  // This save works and creates the store, which gives the test an old place to find again at the
  // end.
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegSave, 1, group), kToolbarRegOk);
  const std::optional<std::string> store = korv::Registry::Location(std::string(kToolbarsKey));
  ASSERT_TRUE(store);
  {
    // Another machine's launcher holds the store's lock (the lines QLockFile writes: id, program, machine).
    std::ofstream lock(*store + ".lock", std::ios::binary);
    // QLockFile can check whether a process still runs only on its own machine. With another
    // machine's name in the lock, it cannot tell from the number 4242 that the holder is gone.
    lock << "4242\nkorvapp\nbranch-office-pc\n";
  }
  const fs::path journal = home_ / "journal.jsonl";
  ::setenv("KORVALIN_JOURNAL", journal.c_str(), 1);
  ::testing::internal::CaptureStderr();
  // Differs from the first place in all three numbers, so the load at the end shows clearly which
  // save counted.
  TOOLBARGROUP moved{16, 300, 40};
  const ToolbarRegResult saved = SF_GETTOOLBARREG(kToolbarRegSave, 1, moved);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ::unsetenv("KORVALIN_JOURNAL");

  EXPECT_EQ(saved, kToolbarRegWriteFailed);
  EXPECT_NE(errors.find("the place of toolbar 1 was not saved: the settings store"), std::string::npos)
      << errors;
  // The message names the machine that holds the lock, so the user knows where to look.
  EXPECT_NE(errors.find("branch-office-pc"), std::string::npos) << errors;
  std::ifstream lines(journal);
  const std::string text((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
  // The journal has the failure in the same record as the call, with mode 2 for the save. The
  // search stops after the first words of the reason, as the rest depends on the store's path.
  EXPECT_NE(
      text.find(R"("service":"SF_GETTOOLBARREG","mode":"2","toolbar":"1","failed":"the settings store )"),
      std::string::npos)
      << text;
  // The lock is taken away before loading, so the load is not held up by it and shows what the
  // store really contains.
  fs::remove(*store + ".lock");
  TOOLBARGROUP loaded{};
  ASSERT_EQ(SF_GETTOOLBARREG(kToolbarRegLoad, 1, loaded), kToolbarRegOk);
  EXPECT_TRUE(Same(loaded, group)) << "the old place stands";
}

}  // namespace
}  // namespace qdsub1::test
