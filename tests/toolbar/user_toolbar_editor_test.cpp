// The user arranging their own toolbar: the changes written as the user's
// toolbar definition record, the running toolbar reloading them at once, a
// reset giving the default toolbar back, two users kept apart, and a launcher
// killed in the middle of a change leaving the old toolbar or the new one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/translation.h"
#include "support/packed_field.h"
#include "toolbar/user_toolbar_editor.h"
#include "toolbar_window_test_support.h"

using korv::testing::Field;

namespace toolbar::test {
namespace {

class UserToolbarEditor : public ToolbarWindowTest {
 protected:
  void SetUp() override {
    ToolbarWindowTest::SetUp();
    // The toolbar list: two functions of the default toolbar and three others.
    ToolbarQueue list;
    list.Add(Function("001010", 1));
    list.Add(Function("001020"));
    list.Add(Function("002010", 1));
    list.Add(Function("002020"));
    list.Add(Function("003010"));
    menu::MenuManager.TOOLBARQ.Replace(std::move(list));
  }
  static ToolbarRow Function(const std::string& progid, std::int16_t defsetup = 0) {
    ToolbarRow row = Entry("Function " + progid, progid, "qdtx");
    row.DEFSETUP = defsetup;
    return row;
  }
  // The user's own record as stored: its slots in order, "(none)" without one.
  std::string Stored(const std::string& user) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT text FROM sysdef WHERE type = 'KV2' AND code = ?", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, user.c_str(), -1, SQLITE_TRANSIENT);
    std::string text = "(none)";
    int rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      ++rows;
      text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    EXPECT_LE(rows, 1) << "one record per user";
    return text;
  }
  static std::string Slots(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += id + std::string(kProgramIdWidth - id.size(), ' ');
    return std::string(korv::ClipRight(text));
  }
  static std::vector<std::string> Buttons(korv::WindowId id) {
    std::vector<std::string> tooltips;
    for (const korv::Control& button : Look(id).buttons) tooltips.push_back(button.Details().tooltip);
    return tooltips;
  }
};

TEST_F(UserToolbarEditor, TheFirstChangeWritesARecordOfTheUsersOwnAndTheToolbarReloads) {
  const korv::WindowId id = StartShown(kUserToolbarUnderTest);
  menu::MenuManager.LoadUserToolbar("anna", "KV2");
  EXPECT_FALSE(ReadUserToolbar("anna").ownRecord);
  EXPECT_EQ(ReadUserToolbar("anna").programIds, (std::vector<std::string>{"001010", "002010"}));

  EXPECT_EQ(AddToUserToolbar("anna", "003010"), ToolbarEdit::Saved);
  EXPECT_EQ(Stored("anna"), Slots({"001010", "002010", "003010"}));
  EXPECT_TRUE(ReadUserToolbar("anna").ownRecord);
  // The running toolbar reloads from the record without anyone asking it.
  EXPECT_TRUE(WaitUntil([&] { return Buttons(id).size() == 3; }));
  EXPECT_EQ(Buttons(id).back(), "Function 003010");

  EXPECT_EQ(AddToUserToolbar("anna", "003010"), ToolbarEdit::AlreadyThere);
  EXPECT_EQ(AddToUserToolbar("anna", "009999"), ToolbarEdit::NotAToolbarFunction);
  EXPECT_EQ(AddToUserToolbar("", "001020"), ToolbarEdit::NoUser);

  // Moved and removed: the list is written as it now stands.
  EXPECT_EQ(WriteUserToolbar("anna", {"003010", "001010"}), ToolbarEdit::Saved);
  EXPECT_EQ(Stored("anna"), Slots({"003010", "001010"}));
  EXPECT_TRUE(WaitUntil([&] {
    return Buttons(id) == std::vector<std::string>{"Function 003010", "Function 001010"};
  }));

  // Reset: the record goes and the default toolbar comes back.
  EXPECT_EQ(ResetUserToolbar("anna"), ToolbarEdit::Saved);
  EXPECT_EQ(Stored("anna"), "(none)");
  EXPECT_FALSE(ReadUserToolbar("anna").ownRecord);
  EXPECT_TRUE(WaitUntil([&] {
    return Buttons(id) == std::vector<std::string>{"Function 001010", "Function 002010"};
  }));
  // Removing the last function is a reset too.
  EXPECT_EQ(AddToUserToolbar("anna", "002020"), ToolbarEdit::Saved);
  EXPECT_EQ(WriteUserToolbar("anna", {}), ToolbarEdit::Saved);
  EXPECT_EQ(Stored("anna"), "(none)");
}

TEST_F(UserToolbarEditor, TwoUsersKeepTheirOwnToolbars) {
  StoreDefinition("KV2", "bert", "", 0, "", Slots({"002020", "009999"}));
  EXPECT_EQ(AddToUserToolbar("anna", "001020"), ToolbarEdit::Saved);
  EXPECT_EQ(AddToUserToolbar("bert", "003010"), ToolbarEdit::Saved);
  EXPECT_EQ(Stored("anna"), Slots({"001010", "002010", "001020"}));
  // Bert's function of another system (009999) keeps its place.
  EXPECT_EQ(Stored("bert"), Slots({"002020", "009999", "003010"}));
  EXPECT_EQ(ResetUserToolbar("anna"), ToolbarEdit::Saved);
  EXPECT_EQ(Stored("bert"), Slots({"002020", "009999", "003010"}));
  // Carl's record names only a function of another system, so he sees the
  // default toolbar; his first change keeps that function too.
  StoreDefinition("KV2", "carl", "", 0, "", Slots({"009999"}));
  EXPECT_FALSE(ReadUserToolbar("carl").ownRecord);
  EXPECT_EQ(AddToUserToolbar("carl", "003010"), ToolbarEdit::Saved);
  EXPECT_EQ(Stored("carl"), Slots({"001010", "002010", "009999", "003010"}));
  menu::MenuManager.LoadUserToolbar("bert", "KV2");
  const ToolbarQueue bert = menu::MenuManager.USERTOOLBARQ.Copy();
  ASSERT_EQ(bert.Records(), 2u);
  EXPECT_EQ(bert.Get(2).PROGID, "003010");
  EXPECT_EQ(Field(bert.Get(2).SORTSEQ), 3);
}

TEST_F(UserToolbarEditor, AFullToolbarTakesNoMore) {
  std::vector<std::string> sixty;
  for (int i = 0; i < 60; ++i) sixty.push_back(i == 0 ? "001010" : "X" + std::to_string(i));
  ASSERT_EQ(WriteUserToolbar("anna", sixty), ToolbarEdit::Saved);
  EXPECT_EQ(AddToUserToolbar("anna", "001020"), ToolbarEdit::Full);
  sixty.push_back("001020");
  EXPECT_EQ(WriteUserToolbar("anna", sixty), ToolbarEdit::Failed);
  EXPECT_EQ(ReadUserToolbar("anna").programIds.size(), 60u);
}

// What the palette and the toolbar dialog say of a change, in the user's language.
TEST(UserToolbarTexts, AGermanUserIsToldInGerman) {
  korv::SetTranslationFolder(KORV_BIN_DIR "/resources/translations");
  ASSERT_TRUE(korv::UseLanguage("de"));
  const struct {
    ToolbarEdit edit;
    const char* text;
  } cases[] = {
      {ToolbarEdit::Saved, "\u201EKunden...\u201C ist jetzt in \u201EMeine Symbolleiste\u201C."},
      {ToolbarEdit::Full,
       "\u201EMeine Symbolleiste\u201C ist voll (60 Funktionen); entfernen Sie zuerst eine."},
      {ToolbarEdit::Failed,
       "\u201EMeine Symbolleiste\u201C konnte nicht gespeichert werden; sie bleibt, wie sie war."},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeToolbarEdit(c.edit, "Kunden..."), c.text);
  korv::UseLanguage("en");
  korv::SetTranslationFolder({});
  EXPECT_EQ(DescribeToolbarEdit(ToolbarEdit::Saved, "Kunden..."), "\u201CKunden...\u201D is on My Toolbar.");
}

// A launcher killed at any moment while it rewrites the toolbar again and
// again: what is left is one of the two lists it was writing, whole.
TEST_F(UserToolbarEditor, AKillDuringTheWriteLeavesTheOldOrTheNewToolbar) {
  const std::vector<std::string> first{"001010", "001020", "002010"};
  const std::vector<std::string> second{"003010", "002020", "001010", "002010"};
  ASSERT_EQ(WriteUserToolbar("anna", first), ToolbarEdit::Saved);
  for (int round = 0; round < 5; ++round) {
    qddf::CloseThreadFiles();  // the child opens a connection of its own
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (int i = 0;; ++i) {
        if (WriteUserToolbar("anna", i % 2 ? first : second) != ToolbarEdit::Saved) _exit(3);
        if (i == round * 3) (void)!write(ready[1], "x", 1);
      }
    }
    close(ready[1]);
    char seen = 0;
    ASSERT_EQ(read(ready[0], &seen, 1), 1);
    close(ready[0]);
    // Somewhere in the middle of one of the following writes.
    usleep(static_cast<useconds_t>(round * 700));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own, status " << status;

    const std::string left = Stored("anna");
    EXPECT_TRUE(left == Slots(first) || left == Slots(second)) << "round " << round << ": " << left;
    const UserToolbarList list = ReadUserToolbar("anna");
    EXPECT_TRUE(list.programIds == first || list.programIds == second);
    // The database is whole and takes the next change.
    EXPECT_EQ(WriteUserToolbar("anna", first), ToolbarEdit::Saved);
  }
}

}  // namespace
}  // namespace toolbar::test
