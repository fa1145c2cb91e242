// The demo installation's menu bar as a person sees it with the real Qt view
// (offscreen): what data/demo/menu.csv defines for this system, with hidden,
// other-system and switched-off definitions left out, separators and
// sub-menus four deep; reached by mouse and keyboard; and in German for a
// user whose menus are translated.
#include "frame_view_support.h"

#include "platform/runtime/translation.h"

#include <gmock/gmock.h>

#include <QLabel>

namespace {

using namespace korv::test;

class DemoMenusAsAPerson : public DemoInstallationTest {
 protected:
  QMainWindow* LogInAs(const QString& user, const QString& password) {
    StartProgram();
    if (!PumpUntil([] { return LoginWindow() != nullptr; })) return nullptr;
    LogIn(LoginWindow(), {user, password, "DEMO01"});
    return FrameStarted();
  }

  // The tree of the top-level menu with this title.
  static std::string Menu(const QMainWindow& frame, const QString& title) {
    const QAction* menu = MenuAction(frame.menuBar(), title);
    if (!menu || !menu->menu()) return "no menu " + title.toStdString();
    return MenuTree(*menu->menu()).toStdString();
  }

  static QStringList Titles(const QMainWindow& frame) {
    QStringList titles;
    for (const QAction* action : frame.menuBar()->actions()) {
      if (action->isVisible()) titles << action->text();
    }
    return titles;
  }

  // Entries of one menu (or of the menu bar) that share an accelerator
  // letter, one line per letter; a person pressing it would only move between them.
  static std::string SharedAccelerators(const QWidget& container, const QString& where = "menu bar") {
    std::string shared;
    QMap<QChar, QStringList> byLetter;
    for (const QAction* action : container.actions()) {
      if (!action->isVisible() || action->isSeparator()) continue;
      const QString text = action->text();
      const qsizetype mark = text.indexOf(u'&');
      if (mark >= 0 && mark + 1 < text.size()) byLetter[text[mark + 1].toLower()] << text;
      if (const QMenu* sub = action->menu()) shared += SharedAccelerators(*sub, text);
    }
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
      if (it.value().size() > 1) shared += (where + ": " + it.value().join(", ") + "\n").toStdString();
    }
    return shared;
  }

  // Menus that begin or end with a separator, as a person would see them.
  static std::string DanglingSeparators(const QWidget& container, const QString& where = "menu bar") {
    std::string dangling;
    QList<const QAction*> shown;
    for (const QAction* action : container.actions()) {
      if (!action->isVisible()) continue;
      shown << action;
      if (const QMenu* sub = action->menu()) dangling += DanglingSeparators(*sub, action->text());
    }
    if (!shown.isEmpty() && (shown.first()->isSeparator() || shown.last()->isSeparator())) {
      dangling += where.toStdString() + "\n";
    }
    return dangling;
  }

  // Clicks the entry with this text in an open menu; its sub-menu, if it has one.
  static QMenu* Click(QMenu* menu, const QString& text) {
    QAction* action = MenuAction(menu, text);
    if (!action) return nullptr;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    if (QMenu* sub = action->menu(); sub && PumpUntil([&] { return sub->isVisible(); })) return sub;
    return nullptr;
  }
};

TEST_F(DemoMenusAsAPerson, TheEnglishMenuBarFollowsTheDemoDefinitions) {
  QMainWindow* frame = LogInAs("DEMO", "demo");
  ASSERT_NE(frame, nullptr) << "the frame with its menus never came";

  EXPECT_EQ(
      Titles(*frame).join(' ').toStdString(),
      "&File &Edit &Inquiry &Maintenance &Tasks &Purchase &Reports &Options &CRM &Journal &Sales Desk &View "
      "&Analytics Too&ls");
  EXPECT_EQ(SharedAccelerators(*frame->menuBar()), "");
  EXPECT_EQ(DanglingSeparators(*frame->menuBar()), "");
  // Backup Database is hidden, Export to Accounting belongs to other systems only.
  EXPECT_EQ(
      Menu(*frame, "&File"),
      "&New Customer...\n&Open Customer...\nNew &Contact...\n---\n&Select Company...\nChange Pass&word...\n"
      "&Log Off\n---\n&Import >\n  Import &Customers...\n  Import C&ontacts...\n  Import &Leads...\n  ---\n"
      "  &Import Layouts >\n    &CSV Layouts...\n    &Spreadsheet Layouts...\n&Export >\n"
      "  Export &Customers...\n  Export &Price Lists...\nPrint Set&up...\n&Print...\n---\nE&xit\n");
  // Cut, copy and paste are the window runtime's own; Undo Last Change is switched off.
  EXPECT_EQ(Menu(*frame, "&Edit"),
            "Cu&t\n&Copy\n&Paste\n---\n&Find...\nFind &Next\n&Replace...\n---\nSelect &All\n");
  // Four deep, Shipping Methods hidden, Warehouses of other systems only.
  EXPECT_EQ(
      Menu(*frame, "&Maintenance"),
      "&Customers...\nC&ontacts...\n&Leads...\n&Products...\nPr&ice Lists >\n  &Sales Price Lists...\n"
      "  &Purchase Price Lists...\n  &Discount Groups...\n  ---\n  Special P&rices >\n    By &Customer...\n"
      "    By &Product Group...\n    P&romotions >\n      &Seasonal Promotions...\n      &Volume "
      "Promotions...\n"
      "&Suppliers...\n---\nCodes and &Tables >\n  Sales &Territories...\n  Customer &Categories...\n"
      "  &Payment Terms...\n  Ta&x Codes...\n  &Units of Measure...\n  &Lead Sources...\n  Cu&rrencies...\n"
      "Sales &Representatives...\n");
  // Key Accounts and Web Shop are menus of the second level; Relationship Review is switched off.
  EXPECT_EQ(
      Menu(*frame, "&Sales Desk"),
      "&Lead Inbox...\n&Qualify Leads...\n---\n&Territories >\n  Territory &Map...\n  &Assign Accounts...\n"
      "&Key Accounts >\n  Account &Plans...\n  &Contact Map...\n&Web Shop >\n  Web &Orders...\n"
      "  &Shop Customers...\n");
  EXPECT_EQ(Menu(*frame, "&View"),
            "&Tile Windows\n&Cascade Windows\n&Arrange Icons\n---\n&Refresh Toolbars\nTa&b Bar\n"
            "---\n&Find Function\u2026\nC&ustomize Toolbar\u2026\n");
  // The Legacy Import Wizard has a type that makes nothing.
  EXPECT_EQ(Menu(*frame, "Too&ls"),
            "&Calculator\nMail &Merge...\n&Data Cleanup...\n---\n&About Korvalin...\n");

  // With the mouse, four menus deep: Maintenance > Price Lists > Special Prices > Promotions.
  QMenuBar* bar = frame->menuBar();
  QAction* maintenance = MenuAction(bar, "&Maintenance");
  ASSERT_NE(maintenance, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(maintenance).center());
  ASSERT_TRUE(PumpUntil([&] { return maintenance->menu()->isVisible(); }));
  QMenu* priceLists = Click(maintenance->menu(), "Pr&ice Lists");
  ASSERT_NE(priceLists, nullptr);
  QMenu* specialPrices = Click(priceLists, "Special P&rices");
  ASSERT_NE(specialPrices, nullptr);
  QMenu* promotions = Click(specialPrices, "P&romotions");
  ASSERT_NE(promotions, nullptr);
  Click(promotions, "&Volume Promotions...");
  EXPECT_TRUE(PumpUntil([&] { return Called("QDTX5", 216); })) << Journal().join('\n').toStdString();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activePopupWidget() == nullptr; }))
      << "the menus stayed open";

  // With the keyboard, two deep: Alt+T opens Tasks, M its Campaigns, R chooses Campaign Results (qdmail 105).
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == frame; }));
  QAction* tasks = MenuAction(bar, "&Tasks");
  ASSERT_NE(tasks, nullptr);
  QTest::keyClick(frame, Qt::Key_T, Qt::AltModifier);
  ASSERT_TRUE(PumpUntil([&] { return tasks->menu()->isVisible(); })) << "Alt+T opened no menu";
  QAction* campaigns = MenuAction(tasks->menu(), "Ca&mpaigns");
  ASSERT_NE(campaigns, nullptr);
  QTest::keyClick(tasks->menu(), Qt::Key_M);
  ASSERT_TRUE(PumpUntil([&] { return campaigns->menu()->isVisible(); })) << "M opened no sub-menu";
  QTest::keyClick(campaigns->menu(), Qt::Key_R);
  EXPECT_TRUE(PumpUntil([&] { return Called("QDMAIL", 105); })) << Journal().join('\n').toStdString();
}

TEST_F(DemoMenusAsAPerson, AGermanUserSeesTranslatedTextsAndTheirAccelerators) {
  // HANS's [Language] Launcher=de: the launcher's own entries are German too.
  korv::SetTranslationFolder(KORV_BIN_DIR "/resources/translations");
  QMainWindow* frame = LogInAs("HANS", "hans");
  ASSERT_NE(frame, nullptr) << "the frame with its menus never came";

  EXPECT_EQ(Titles(*frame).join(' ').toStdString(),
            "&Datei &Bearbeiten &Auskunft &Stammdaten &Vorgänge &Einkauf Be&richte &Optionen &CRM &Journal "
            "Ver&trieb A&nsicht A&uswertungen E&xtras");
  EXPECT_EQ(SharedAccelerators(*frame->menuBar()), "");
  EXPECT_EQ(DanglingSeparators(*frame->menuBar()), "");
  // Both forms of the language file ("English|German" and the German text
  // alone); the layouts that the file does not list keep their English texts.
  EXPECT_EQ(
      Menu(*frame, "&Datei"),
      "&Neuer Kunde...\nKunde ö&ffnen...\nNeuer &Kontakt...\n---\nFirma &wählen...\n&Passwort ändern...\n"
      "&Abmelden\n---\n&Import >\n  &Kunden importieren...\n  K&ontakte importieren...\n"
      "  &Interessenten importieren...\n  ---\n  Import-&Layouts >\n    &CSV Layouts...\n"
      "    &Spreadsheet Layouts...\n&Export >\n  &Kunden exportieren...\n  &Preislisten exportieren...\n"
      "&Druckereinrichtung...\nD&rucken...\n---\n&Beenden\n");
  EXPECT_EQ(
      Menu(*frame, "&Auskunft"),
      "&Kundenauskunft...\nCon&tact Inquiry...\n&Auftragsstatus...\n&Invoice Inquiry...\n&Lagerbestand...\n"
      "---\nAccount &History >\n  &Payments Received...\n  &Credit Notes...\n  &Dunning History...\n"
      "&Price Check...\nSupplier In&quiry...\n");
  EXPECT_EQ(Menu(*frame, "A&nsicht"),
            "&Nebeneinander\nÜ&berlappend\n&Symbole anordnen\n---\n&Refresh Toolbars\n&Tab Bar\n"
            "---\n&Funktion suchen\u2026\nSymbolleiste an&passen\u2026\n");

  // The German accelerators work: Alt+D opens Datei, B chooses Beenden, which
  // closes the frame and brings the log-in window back.
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == frame; }));
  QAction* file = MenuAction(frame->menuBar(), "&Datei");
  ASSERT_NE(file, nullptr);
  QTest::keyClick(frame, Qt::Key_D, Qt::AltModifier);
  ASSERT_TRUE(PumpUntil([&] { return file->menu()->isVisible(); })) << "Alt+D opened no menu";
  QTest::keyClick(file->menu(), Qt::Key_B);
  EXPECT_TRUE(PumpUntil([&] { return Called("QDTX", 9000); })) << Journal().join('\n').toStdString();
  EXPECT_TRUE(
      PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }, std::chrono::seconds(20)))
      << "Beenden did not close the frame";
  EXPECT_EQ(CancelAndEnd(), 0);
}

TEST_F(DemoMenusAsAPerson, AGermanUserSeesTheLaunchersOwnWindowsInGermanAndTheNextUserInTheirLanguage) {
  korv::SetTranslationFolder(KORV_BIN_DIR "/resources/translations");
  QMainWindow* frame = LogInAs("HANS", "hans");
  ASSERT_NE(frame, nullptr);
  auto openAbout = [&](QMainWindow& frame, const QString& entry, const QString& title) -> QDialog* {
    QAction* tools = MenuAction(frame.menuBar(), entry.startsWith("Ü") ? "E&xtras" : "Too&ls");
    if (!tools || !tools->menu()) return nullptr;
    QAction* about = MenuAction(tools->menu(), entry);
    if (!about) return nullptr;
    about->trigger();
    QDialog* dialog = nullptr;
    PumpUntil([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) dialog = qobject_cast<QDialog*>(widget);
      }
      return dialog != nullptr;
    });
    return dialog;
  };
  auto texts = [](QDialog& dialog) {
    QStringList lines;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) lines << label->text();
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) lines << button->text();
    return lines.join('\n');
  };

  // HANS's [Language] Launcher=de: the About window of QDTX speaks German.
  QDialog* about = openAbout(*frame, "Ü&ber Korvalin...", "Über Korvalin");
  ASSERT_NE(about, nullptr) << "no German About window";
  EXPECT_THAT(
      texts(*about).toStdString(),
      ::testing::AllOf(::testing::HasSubstr("Installationsordner: "),
                       ::testing::HasSubstr("Angemeldet: HANS, Firma DEMO01"),
                       ::testing::HasSubstr("Schnittstellenversion 1"), ::testing::HasSubstr("Schließen")));
  about->close();
  frame->close();

  // DEMO, after HANS, has the desktop's language back: English here.
  ASSERT_TRUE(PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }));
  LogIn(LoginWindow(), {"DEMO", "demo", "DEMO01"});
  frame = FrameStarted();
  ASSERT_NE(frame, nullptr);
  about = openAbout(*frame, "&About Korvalin...", "About Korvalin");
  ASSERT_NE(about, nullptr) << "no English About window";
  EXPECT_THAT(texts(*about).toStdString(), ::testing::HasSubstr("Installation folder: "));
  about->close();
  frame->close();
  EXPECT_EQ(CancelAndEnd(), 0);
}

}  // namespace
