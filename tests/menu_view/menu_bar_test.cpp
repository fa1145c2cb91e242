// The menu bar that BuildMenus makes, as a person sees it in the Qt view:
// menu titles with their accelerators, the entries in order, separators, a
// sub-menu, and a German user's translated texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "platform/view/view_test_support.h"
#include "support/installation.h"

namespace menu {
namespace {

using korv::test::MenuEntries;
using korv::test::PumpUntil;
using korv::test::ThreadWindow;

// Gives each test a temporary database filled from menus.sql and a data folder of its own. The
// fixture leaves the user open: a test sets SysUserId first and then calls BuildShown.
class MenuBarView : public korv::test::QtViewTest {
 protected:
  void SetUp() override {
    QtViewTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    const std::string database = folder_.filePath("korvalin.db").toStdString();
    ASSERT_EQ(qddf::CreateSchema(database), qddf::kOk);
    ASSERT_NO_FATAL_FAILURE(korv::test::ExecuteSql(database, korv::test::Fixture("menus.sql")));
    qddf::SetDatabaseFile(database);
    const QString system = folder_.filePath("data/system");
    ASSERT_TRUE(QDir().mkpath(system));
    // Only karl gets a settings file, next to the German texts. For anna there is none in this
    // folder, and her menus keep the names from the database.
    for (const char* name : {"karl.ini", "menu_de.txt"}) {
      ASSERT_TRUE(QFile::copy(QString(KORV_TEST_FIXTURES) + "/system/" + name, system + "/" + name));
    }
    GV::CSYSTEM.SysDataPath = folder_.filePath("data").toStdString() + "/";
    MenuManager.Construct();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the menu queues go first, then the installation, and
    // the Qt view's own clean-up comes last.
    MenuManager.Destruct();
    korv::test::ForgetInstallation();
    QtViewTest::TearDown();
  }

  // Builds the menus on the frame's own thread, as the frame's Open does,
  // and returns the drawn window once its menu bar shows `menus` menus.
  QMainWindow* BuildShown(ThreadWindow& frame, int menus) {
    korv::ThreadNumber builtOn = 0;
    // The lambda writes to the local `builtOn`, which is compared right after the call, so this
    // relies on RunOnOwner returning only when the lambda is done.
    EXPECT_TRUE(frame.RunOnOwner([&](korv::Window& window) {
      builtOn = korv::CurrentThreadNumber();
      MenuManager.OpenFiles();
      MenuManager.SYSTEMSELECTED[0] = 7;
      MenuManager.BuildMenus(window, "SM1", 10, MenuManager.SYSTEMSELECTED);
      MenuManager.AssertInvariants(window);
      // The files were opened on the frame's thread by OpenFiles above, so they are closed in the
      // same lambda and not from the test's thread.
      qddf::CloseThreadFiles();
    }));
    EXPECT_EQ(builtOn, frame.Thread());
    QMainWindow* main = Shown<QMainWindow>(frame);
    // The tests check for null with a fatal assertion before they touch the menu bar.
    if (main == nullptr) return nullptr;
    // The menu bar is filled some time after the build, so events are pumped until the count fits.
    // The outcome of the wait is not looked at here; the tests compare the entries themselves.
    PumpUntil([&] { return main->menuBar()->actions().size() == menus; });
    return main;
  }

  QTemporaryDir folder_;
};

// Returns null both for an index past the last action and for an action that opens no menu, such
// as a separator or a plain entry. Separators count as positions.
QMenu* MenuAt(const QWidget& container, int index) {
  const QList<QAction*> actions = container.actions();
  return index < actions.size() ? actions[index]->menu() : nullptr;
}

TEST_F(MenuBarView, ShowsTheMenusWithTheirAcceleratorsSeparatorsAndSubMenus) {
  GV::CSYSTEM.SysUserId = "anna";
  ThreadWindow frame(korv::WindowKind::Frame, [](korv::Window& window) { window.SetSize(309, 191); });
  QMainWindow* main = BuildShown(frame, 2);
  ASSERT_NE(main, nullptr);

  EXPECT_EQ(MenuEntries(*main->menuBar()), QStringList({"&File", "&Edit"}));
  // The accelerator comes from the letter behind the ampersand, so "&File" must answer to Alt+F.
  EXPECT_EQ(QKeySequence::mnemonic(main->menuBar()->actions()[0]->text()), QKeySequence(Qt::ALT | Qt::Key_F));
  QMenu* file = MenuAt(*main->menuBar(), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MenuEntries(*file), QStringList({"&Open...", "---", "&Reports", "E&xit"}))
      << "the switched-off and the hidden entries are not there";
  // Index 2, because the separator after "&Open..." takes index 1.
  QMenu* reports = MenuAt(*file, 2);
  ASSERT_NE(reports, nullptr);
  EXPECT_EQ(MenuEntries(*reports), QStringList({"&Sales"}));
  QMenu* edit = MenuAt(*main->menuBar(), 1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(MenuEntries(*edit), QStringList({"Cu&t", "&Copy"}));
  for (const QAction* action : file->actions())
    EXPECT_TRUE(action->isVisible()) << action->text().toStdString();
}

TEST_F(MenuBarView, AGermanUserSeesTheTranslatedTexts) {
  // Has to be set before BuildShown, since the user decides which settings file and so which
  // language the build uses.
  GV::CSYSTEM.SysUserId = "karl";
  ThreadWindow frame(korv::WindowKind::Frame, [](korv::Window& window) { window.SetSize(309, 191); });
  QMainWindow* main = BuildShown(frame, 2);
  ASSERT_NE(main, nullptr);

  EXPECT_EQ(MenuEntries(*main->menuBar()), QStringList({"&Datei", "&Bearbeiten"}));
  // The accelerator follows the translated title: the second menu answers to Alt+B for
  // "&Bearbeiten", no longer to the E of "&Edit".
  EXPECT_EQ(QKeySequence::mnemonic(main->menuBar()->actions()[1]->text()), QKeySequence(Qt::ALT | Qt::Key_B));
  QMenu* file = MenuAt(*main->menuBar(), 0);
  ASSERT_NE(file, nullptr);
  // The two escaped bytes are the UTF-8 form of the capital O with umlaut. The ampersand stands
  // behind it, so the accelerator of this entry is the first f.
  EXPECT_EQ(MenuEntries(*file),
            QStringList({QString::fromUtf8("\xC3\x96&ffnen..."), "---", "&Berichte", "&Beenden"}));
  QMenu* reports = MenuAt(*file, 2);
  ASSERT_NE(reports, nullptr);
  EXPECT_EQ(MenuEntries(*reports), QStringList({"&Umsatz"}));
  QMenu* edit = MenuAt(*main->menuBar(), 1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(MenuEntries(*edit), QStringList({"&Ausschneiden", "&Copy"}))
      << "an entry without a translation keeps its name";
}

}  // namespace
}  // namespace menu
