/*
 * Drives the module loader with the built modules and with spoiled copies of them. Results are
 * read in two places besides the return values: the journal, which tells which steps and calls
 * reached a module, and the recording view, which keeps the message boxes a person would have
 * seen. The fixture sets up both afresh for each test. Tests that spoil a library first copy the
 * modules into the temporary folder and give that folder to the loader, so the built ones stay as
 * they are.
 */
#include "modules/loader/module_loader.h"

#include "module_test_support.h"
#include "modules/loader/module_file.h"
#include "modules/loader/module_list.h"
#include "modules/sdk/journal.h"
#include "platform/classes/error_class.h"
#include "platform/runtime/thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The two linked modules of the launcher, as far as the table is concerned:
// they journal their steps as the real ones do, so the order of all twelve
// can be read from one journal.
void DataEntry(const char*, const char*, std::int16_t) {}
void DataInit(ErrorClass*, INIClass*) { journal::WriteStep("QDDF", journal::Step::Init); }
void DataKill() { journal::WriteStep("QDDF", journal::Step::Kill); }
// The entry point takes the procedure last, the journal takes it before the texts.
void ServicesEntry(const char* first, const char* second, std::int16_t procedure) {
  journal::WriteCall("QDSUB1", procedure, first, second);
}
void ServicesInit(ErrorClass*, INIClass*) { journal::WriteStep("QDSUB1", journal::Step::Init); }
void ServicesKill() { journal::WriteStep("QDSUB1", journal::Step::Kill); }

class ModuleLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The journal's thread field is compared with this number, to show that the steps run on the
    // thread that called the loader.
    mainThread_ = AdoptCurrentThread();
    // A fresh view for each test, so messages of an earlier one are not counted.
    view_ = test::RecordingView::Install();
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& message : view_->Messages()) texts.push_back(message.text);
    return texts;
  }

  ThreadNumber mainThread_ = 0;
  std::shared_ptr<test::RecordingView> view_;
  test::TempFolder temp_;
  // Must stay declared after temp_: its initializer uses that folder, and members are destroyed in
  // reverse order, which unsets the variable before the folder goes.
  test::Journal journal_{temp_.Path()};
  ErrorClass errors_;
};

// The journal steps expected when every entry of the module list, linked ones included, runs
// `step`, such as "QDTX INIT".
std::vector<std::string> ModuleListSteps(const char* step) {
  std::vector<std::string> steps;
  for (const ModuleListEntry& module : kModuleList) steps.push_back(std::string(module.name) + " " + step);
  return steps;
}

TEST_F(ModuleLoaderTest, LoadsTheTenBesideTheProgramAndRunsAllTwelveStepsInListOrder) {
  ModuleLoader loader;
  // Compares the folders themselves, not the spelling of their paths.
  EXPECT_TRUE(std::filesystem::equivalent(loader.ModulesFolder(), test::kBuiltModules))
      << loader.ModulesFolder();

  EXPECT_THAT(loader.LoadFeatureModules(), IsEmpty());
  EXPECT_THAT(MessageTexts(), IsEmpty());
  // Registered out of order on purpose: the table keeps the module-list order.
  ASSERT_TRUE(loader.RegisterLinked("QDSUB1", ServicesEntry, ServicesInit, ServicesKill));
  ASSERT_TRUE(loader.RegisterLinked("QDDF", DataEntry, DataInit, DataKill));

  std::vector<std::string> everyModule;
  for (const ModuleListEntry& module : kModuleList) everyModule.emplace_back(module.name);
  EXPECT_EQ(loader.Available(), everyModule);

  loader.InitAll(&errors_, nullptr);
  loader.KillAll();

  // All INIT steps come before the first KILL, and KILL runs in the same list order, not in
  // reverse.
  std::vector<std::string> expected = ModuleListSteps("INIT");
  const std::vector<std::string> kills = ModuleListSteps("KILL");
  expected.insert(expected.end(), kills.begin(), kills.end());
  EXPECT_EQ(journal_.Steps(), expected);
  for (const auto& line : journal_.Lines()) EXPECT_EQ(line["thread"].toInt(), mainThread_);
}

// Covers lookup by name for loaded and linked modules alike. A linked module can be called only
// once it is registered, and a name can be registered only if it is in the module list and not yet
// taken.
TEST_F(ModuleLoaderTest, ModulesAreFoundByTheirExactUpperCaseName) {
  ModuleLoader loader;
  ASSERT_THAT(loader.LoadFeatureModules(), IsEmpty());

  EXPECT_TRUE(loader.Call("QDTX", nullptr, nullptr, 43));
  EXPECT_FALSE(loader.Call("qdtx", "", "", 43));
  EXPECT_FALSE(loader.Call("QDTX ", "", "", 43));
  EXPECT_FALSE(loader.Call("calculator", "", "", 1));
  EXPECT_FALSE(loader.Call("QDSUB1", "", "", 1)) << "not registered yet";

  EXPECT_FALSE(loader.RegisterLinked("QDXX", DataEntry, DataInit, DataKill)) << "not in the module list";
  EXPECT_TRUE(loader.RegisterLinked("QDSUB1", ServicesEntry, ServicesInit, ServicesKill));
  EXPECT_FALSE(loader.RegisterLinked("QDSUB1", ServicesEntry, ServicesInit, ServicesKill)) << "taken";
  EXPECT_FALSE(loader.RegisterLinked("QDTX", DataEntry, DataInit, DataKill)) << "taken by the loaded module";
  EXPECT_TRUE(loader.Call("QDSUB1", "a", "b", 7));

  const auto calls = journal_.Calls("QDTX");
  // Had the loader folded case or trimmed the blank, the refused calls would have reached the
  // module and left more lines here.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["first"].toString(), "") << "a null text reaches the module as an empty one";
  // Only the call made after registering arrived; the earlier one was refused.
  EXPECT_EQ(journal_.Calls("QDSUB1").size(), 1u);
}

// A processor this build is not for: s390 on x86, x86-64 elsewhere.
constexpr std::uint16_t kOtherMachine =
#if defined(__x86_64__)
    22;
#else
    62;
#endif

// How a module's library is spoiled in a copy of the modules folder.
enum class Spoil {
  Remove,
  TextFile,
  NoExports,
  WrongAbi,
  Unresolved,
  CutShort,
  CutInItsSections,
  OtherProcessor,
  NamedPipe
};

struct Breakage {
  const char* module;
  Spoil spoil;
};

struct BrokenModulesCase {
  const char* title;
  // Must be in module-list order as well, since LoadAndCheck compares failure i with breakage i.
  std::vector<Breakage> breakages;
  std::vector<std::string> reasons;  // one for each breakage, in the module-list order
};

// Found by GoogleTest through the argument's namespace; a failing case is then printed by its
// title instead of as raw bytes.
void PrintTo(const BrokenModulesCase& c, std::ostream* out) { *out << c.title; }

// Replaces one module's library in `folder` by its spoiled form. The folder must be a copy, as the
// file in it is deleted.
void Apply(const Breakage& breakage, const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / ModuleFileName(breakage.module);
  const std::filesystem::path built = test::kBuiltModules / ModuleFileName(breakage.module);
  // Goes first for every kind: copy_file without an overwrite option and mkfifo both fail on an
  // existing file, and for Remove this is the whole job.
  std::filesystem::remove(file);
  switch (breakage.spoil) {
    case Spoil::CutShort:
      // A copy that stopped after its first pages: the header is whole, the segments are not.
      std::filesystem::copy_file(built, file);
      std::filesystem::resize_file(file, 4096);
      break;
    case Spoil::CutInItsSections:
      // Only the section table at the end of the file is missing its last entry.
      std::filesystem::copy_file(built, file);
      // Everything before the last 32 bytes stays as built, so the loader has to compare the
      // file's length with what its headers promise.
      std::filesystem::resize_file(file, std::filesystem::file_size(file) - 32);
      break;
    case Spoil::OtherProcessor: {
      std::filesystem::copy_file(built, file);
      // Opened for reading and writing so that the two bytes are changed in place; an output-only
      // stream would empty the file.
      std::fstream elf(file, std::ios::in | std::ios::out | std::ios::binary);
      // The field follows the 16 identification bytes and the 2-byte file type.
      elf.seekp(18);  // e_machine
      // Low byte first: 62 becomes 3E 00, and 22 becomes 16 00.
      const char machine[2] = {static_cast<char>(kOtherMachine & 0xff),
                               static_cast<char>(kOtherMachine >> 8)};
      elf.write(machine, 2);
      break;
    }
    case Spoil::NamedPipe:
      // Opening a pipe for reading can wait forever for a writer, so the loader has to look at the
      // kind of file before it opens it.
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
    case Spoil::Remove:
      break;
    case Spoil::TextFile:
      // The unnamed stream is closed at the end of this statement, so the text is on disk before
      // the loader looks.
      std::ofstream(file) << "These are the notes of a sales meeting, not a module.\n";
      break;
    case Spoil::NoExports:
      // The fixture takes the module's own file name, so the loader finds it and can only object
      // to its contents.
      std::filesystem::copy_file(test::FixtureLibrary("no_exports"), file);
      break;
    case Spoil::WrongAbi:
      std::filesystem::copy_file(test::FixtureLibrary("wrong_abi"), file);
      break;
    case Spoil::Unresolved:
      std::filesystem::copy_file(test::FixtureLibrary("unresolved"), file);
      break;
  }
}

class BrokenModulesTest : public ModuleLoaderTest, public ::testing::WithParamInterface<BrokenModulesCase> {
 protected:
  // Loads the modules of the case, after the files were mapped ahead when
  // `mappedAhead`, and checks what is reported and what works.
  void LoadAndCheck(bool mappedAhead);
};

TEST_P(BrokenModulesTest, EachIsReportedOnceWithItsFileAndReasonAndTheOthersWork) { LoadAndCheck(false); }

// Mapping ahead is silent: the same failures, told by the load, in its order.
TEST_P(BrokenModulesTest, TheSameWhenTheFilesWereMappedAheadWhileTheProgramStarted) { LoadAndCheck(true); }

// Failures and message boxes are matched by position with the breakages; after that every feature
// module is tried, so one broken library must not cost the others their INIT, their calls or their
// KILL.
void BrokenModulesTest::LoadAndCheck(bool mappedAhead) {
  const BrokenModulesCase& c = GetParam();
  const std::filesystem::path folder = temp_.Path() / "modules";
  test::CopyBuiltModules(folder);
  for (const Breakage& breakage : c.breakages) Apply(breakage, folder);

  ModuleLoader loader(folder.string());
  // Whatever goes wrong here must stay unsaid: a message from this step would make the message
  // count below too high.
  if (mappedAhead) MapModuleFiles(loader.FeatureModuleFiles());
  const std::vector<ModuleLoadFailure> failures = loader.LoadFeatureModules();

  // Fatal on a mismatch, as is the message count, because the loop below indexes both lists.
  ASSERT_EQ(failures.size(), c.breakages.size());
  const std::vector<std::string> messages = MessageTexts();
  ASSERT_EQ(messages.size(), c.breakages.size()) << "one message for each broken module";
  for (std::size_t i = 0; i < failures.size(); ++i) {
    const std::string file = (folder / ModuleFileName(c.breakages[i].module)).string();
    EXPECT_EQ(failures[i].module, c.breakages[i].module);
    EXPECT_EQ(failures[i].file, file);
    EXPECT_THAT(failures[i].reason, HasSubstr(c.reasons[i]));
    EXPECT_THAT(messages[i], HasSubstr(file));
    EXPECT_THAT(messages[i], HasSubstr(c.reasons[i]));
    EXPECT_EQ(view_->Messages()[i].icon, MessageIcon::Warning);
  }

  // The broken ones do nothing; every other module is there and answers.
  loader.InitAll(&errors_, nullptr);
  for (const ModuleListEntry& module : kModuleList) {
    // The linked modules are not registered in this test, so they are skipped here and have no
    // steps below.
    if (module.kind != ModuleKind::Feature) continue;
    const bool broken = std::any_of(c.breakages.begin(), c.breakages.end(),
                                    [&](const Breakage& b) { return module.name == b.module; });
    EXPECT_EQ(loader.Has(module.name), !broken) << module.name;
    // 9999, the stand-ins' failing procedure, answers without opening a window.
    EXPECT_EQ(loader.Call(module.name, "", "", 9999), !broken) << module.name;
    EXPECT_EQ(journal_.Calls(std::string(module.name)).size(), broken ? 0u : 1u) << module.name;
  }
  loader.KillAll();

  std::vector<std::string> expectedSteps;
  // The step is the outer loop because all modules get INIT before any gets KILL.
  for (const char* step : {"INIT", "KILL"}) {
    for (const ModuleListEntry& module : kModuleList) {
      const bool broken = std::any_of(c.breakages.begin(), c.breakages.end(),
                                      [&](const Breakage& b) { return module.name == b.module; });
      if (module.kind == ModuleKind::Feature && !broken)
        expectedSteps.push_back(std::string(module.name) + " " + step);
    }
  }
  EXPECT_EQ(journal_.Steps(), expectedSteps);
}

// The titles become part of the test names, so they must be unique and made of letters, digits or
// underscores. Reasons are matched as parts of the message, which lets CutShort stop before the
// segment's details. NoExports expects names built from the module the file stands for, QDR3, not
// from the fixture. WrongAbi expects the version plus one: were the launcher at 3, the text would
// name 4 as built for and 3 as needed.
INSTANTIATE_TEST_SUITE_P(
    ModuleLoader, BrokenModulesTest,
    ::testing::Values(
        BrokenModulesCase{"Missing", {{"QDR2", Spoil::Remove}}, {"the file is not there"}},
        BrokenModulesCase{"TextFile", {{"QDTX4", Spoil::TextFile}}, {"not a library"}},
        BrokenModulesCase{"NoExports",
                          {{"QDR3", Spoil::NoExports}},
                          {"does not export QDR3_ABI_VERSION, QDR3, QDR3_INIT, QDR3_KILL"}},
        BrokenModulesCase{
            "WrongAbi",
            {{"QDR2", Spoil::WrongAbi}},
            {"built for module interface version " + std::to_string(KORV_MODULE_ABI_VERSION + 1) +
             ", this launcher needs version " + std::to_string(KORV_MODULE_ABI_VERSION)}},
        BrokenModulesCase{"NeedsAFunctionNobodyHas",
                          {{"QDR1", Spoil::Unresolved}},
                          {"undefined symbol: korv_function_no_library_has"}},
        BrokenModulesCase{"CutShort",
                          {{"QDR2", Spoil::CutShort}},
                          {"not a library that can be loaded (the file is cut short: it has 4096 bytes, its "
                           "loadable segment"}},
        BrokenModulesCase{
            "CutInItsSections", {{"QDTX2", Spoil::CutInItsSections}}, {"the file is cut short: it has"}},
        BrokenModulesCase{"ForAnotherProcessor",
                          {{"QDRSALES", Spoil::OtherProcessor}},
                          {"built for another kind of processor"}},
        BrokenModulesCase{"NamedPipe", {{"QDTX3", Spoil::NamedPipe}}, {"it is not a file"}},
        BrokenModulesCase{"SeveralInListOrder",
                          {{"QDTX", Spoil::Remove}, {"QDMAIL", Spoil::TextFile}, {"QDTX5", Spoil::NoExports}},
                          {"the file is not there", "not a library", "does not export QDTX5_ABI_VERSION"}}),
    [](const ::testing::TestParamInfo<BrokenModulesCase>& info) { return std::string(info.param.title); });

TEST_F(ModuleLoaderTest, AProcedureThatFailsInsideAModuleIsReportedAndTheLauncherGoesOn) {
  ModuleLoader loader;
  ASSERT_THAT(loader.LoadFeatureModules(), IsEmpty());
  // Set up before InitAll hands its address to the modules, since the failure below is expected to
  // be reported through it.
  errors_.Init(nullptr);
  loader.InitAll(&errors_, nullptr);

  // True means that the module was found and called, not that the procedure succeeded.
  EXPECT_TRUE(loader.Call("QDR1", "", "", 9999));

  const std::vector<MessageBoxRequest> messages = view_->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, MessageIcon::Error) << "reported through the error manager";
  EXPECT_THAT(messages[0].text, HasSubstr("QDR1 procedure 9999 failed"));
  EXPECT_THAT(messages[0].text, HasSubstr("is there to fail"));

  // The module and the rest of the launcher still answer.
  EXPECT_TRUE(loader.Call("QDR1", "", "", 9999));
  EXPECT_TRUE(loader.Call("QDTX", "", "", 43));
  EXPECT_EQ(journal_.Calls("QDR1").size(), 2u);
  EXPECT_EQ(journal_.Calls("QDTX").size(), 1u);
  // One for each failing call; procedure 43 of QDTX, called in between, adds none.
  EXPECT_EQ(view_->Messages().size(), 2u) << "the second failure is reported as well";
  loader.KillAll();
}

// Unlike a failure reported through the error manager, here the exception leaves the module's C
// functions, and the loader has to turn it into a message naming the module and the procedure or
// step.
TEST_F(ModuleLoaderTest, AnExceptionThatCrossesTheModuleBoundaryIsCaughtOnTheLaunchersSide) {
  const std::filesystem::path folder = temp_.Path() / "modules";
  test::CopyBuiltModules(folder);
  std::filesystem::remove(folder / ModuleFileName("QDTX5"));
  std::filesystem::copy_file(test::FixtureLibrary("throwing"), folder / ModuleFileName("QDTX5"));
  ModuleLoader loader(folder.string());
  // The throwing library is accepted at load; it misbehaves only when called.
  ASSERT_THAT(loader.LoadFeatureModules(), IsEmpty());

  EXPECT_TRUE(loader.Call("QDTX5", "", "", 12));
  EXPECT_TRUE(loader.Kill("QDTX5"));
  EXPECT_TRUE(loader.Call("QDTX", "", "", 43)) << "the launcher goes on";

  // The exact list also shows that the later call of QDTX raised no message. The first text
  // carries what the procedure threw, the second only says that the error is unknown.
  EXPECT_THAT(
      MessageTexts(),
      ElementsAre(HasSubstr("QDTX5 failed in procedure 12: procedure 12 threw through the C boundary"),
                  HasSubstr("QDTX5 failed in KILL: an unknown error")));
  // Error, where a module that cannot be loaded gives only a Warning.
  for (const MessageBoxRequest& message : view_->Messages()) EXPECT_EQ(message.icon, MessageIcon::Error);
  EXPECT_EQ(journal_.Calls("QDTX").size(), 1u);
}

}  // namespace
}  // namespace korv
