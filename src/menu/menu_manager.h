// MenuManager: the one process-wide object that holds what the launcher
// knows about menus and toolbars: the loaded menu definitions (ITEMQ), the
// same definitions as an indented tree (PROGMENUTREEQ), the list of functions
// that may go on a toolbar (TOOLBARQ), the user's toolbar, shortcut and
// external-program entries, and the few control numbers and selections that
// menu building works with.
//
// Life: Construct runs once in the program's start-up steps (after the menu
// progress window has been prepared, which blanks OsVersionText) and Destruct
// once in its exit steps. In between the queues exist; before and after, no
// other operation may run.
//
// Threads: the main thread fills every queue while the frame opens, before
// any toolbar thread exists (OpenFiles, BuildMenus, then the toolbar
// loaders). Afterwards each toolbar thread reloads only its own queue and the
// frame and the user toolbar read ITEMQ. Every queue is reached through its
// QueueRef, whose lock lets those readers and that one writer meet safely.
// The numeric fields and SYSTEMSELECTED are used by the main thread only.
// PROGIDSTR is scratch storage of the toolbar loaders: hold ScratchMutex
// while using it or its overlay.
//
// The methods are defined beside the part of the menu system they serve; each
// group below names its file in this folder.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

#include "menu/menu_rows.h"
#include "menu/queue_ref.h"
#include "menu/text_overlay.h"
#include "platform/core/fixed_text.h"

namespace korv {
class Window;
}

namespace menu {

inline constexpr std::size_t kSystemSelectedEntries = 10;

// The passes of BuildMenus after the first (which makes a menu of every
// top-level row, whatever its type): the second makes the entries directly
// under a top-level menu and those that name no parent, the deeper ones the
// rest. Whether the menu type table makes anything for `menuType` in such a
// pass; the standard edit and window items are made in the second pass only.
// In menu_builder.cpp.
enum class BuildPass { Second, Deeper };
bool MenuTypeMakesEntry(std::uint8_t menuType, BuildPass pass);

class MenuManagerClass {
 public:
  MenuManagerClass() = default;
  MenuManagerClass(const MenuManagerClass&) = delete;
  MenuManagerClass& operator=(const MenuManagerClass&) = delete;

  // In menu_manager.cpp:
  // Creates the twelve queues, empty, and reads the operating system's
  // description into OsVersionText.
  void Construct();
  // Empties and disposes of the twelve queues.
  void Destruct();

  // In menu_loader.cpp:
  // Opens SYSDEF and SYSCONF for the calling thread.
  void OpenFiles();
  // Reads the menu definitions of `typeCode` for the positions selected in
  // the first `selectedCount` entries of `selected` into TOOLBARQ, ITEMQ and
  // PROGMENUTREEQ. Progress goes to status zone 1 of `frame`.
  void LoadMenuItems(korv::Window& frame, std::string_view typeCode, std::int32_t selectedCount,
                     std::span<const std::int16_t> selected);

  // In menu_tree.cpp:
  // Appends to PROGMENUTREEQ every ITEMQ row whose parent is `parentItemNo`,
  // at `level`, each followed by its own descendants.
  void AddTreeChildren(std::string_view parentItemNo, std::int16_t level);

  // In menu_builder.cpp:
  // Loads the definitions (LoadMenuItems, same arguments) and creates the
  // frame's menu bar from them, recording each control in its ITEMQ row.
  void BuildMenus(korv::Window& frame, std::string_view typeCode, std::int32_t selectedCount,
                  std::span<const std::int16_t> selected);
  // Checks the numbered invariants of the menu build (menu_builder.cpp's
  // top comment) on ITEMQ, LASTFEQ and the controls of `frame`, as BuildMenus
  // left them, and stops the program naming the first that does not hold.
  // Debug builds only: with NDEBUG it checks nothing and costs nothing.
#ifdef NDEBUG
  void AssertInvariants(const korv::Window&) const {}
#else
  void AssertInvariants(const korv::Window& frame) const;
#endif

  // In range_placement.cpp:
  // The anchor a program id falls under by range, 0 when none applies.
  std::int32_t ParentMenuFor(std::string_view itemNo) const;

  // In toolbar_loaders.cpp:
  // Reads the user's toolbar list (type "KV2") into USERTOOLBARQ; the default toolbar when none applies.
  void LoadUserToolbar(const FixedText<15>& userId, const FixedText<3>& typeCode);
  // Reads the user's shortcut list (type "KV3") into USERSHORTCUTQ; empty when there is none.
  void LoadUserShortcuts(const FixedText<15>& userId, const FixedText<3>& typeCode);
  // Reads the user's external-program records (type "KV4") into USEREXTPRGTBQ.
  void LoadExtProgToolbar(const FixedText<15>& userId, const FixedText<3>& typeCode);

  // Fields, in their documented order.
  FixedText<3> SRC_SY6 = "SY6";
  FixedText<3> SRC_SY1 = "SY1";
  FixedText<1000> PROGIDSTR;
  TextOverlay<1000, 60, 15> PROGIDARRAY{PROGIDSTR};
  FixedText<1000> PROGSEQSTR;
  TextOverlay<1000, 60, 3> PROGSEQARRAY{PROGSEQSTR};
  std::int32_t MENUBARFEQ = 0;
  QueueRef<ToolbarRow> SYSCCQ;
  QueueRef<ToolbarRow> USERCCQ;
  QueueRef<ToolbarRow> WORKCCQ;
  QueueRef<ToolbarRow> TOOLBARQ;
  QueueRef<ToolbarRow> USERTOOLBARQ;
  QueueRef<ToolbarRow> USERSHORTCUTQ;
  QueueRef<ToolbarRow> EXTPRGTBQ;
  QueueRef<ToolbarRow> USEREXTPRGTBQ;
  // The PROGMENU group: the fourteen range anchors, then ITEMQ, LASTFEQ,
  // SYSTEMSELECTED and PRODUCTNO. Nothing assigns the anchors; they stay 0,
  // the frame's menu bar.
  std::int32_t EDITMENUFEQ = 0;
  std::int32_t FILEMENUFEQ = 0;
  std::int32_t INQUIRYMENUFEQ = 0;
  std::int32_t MAINTENANCEMENUFEQ = 0;
  std::int32_t TASKSMENUFEQ = 0;
  std::int32_t REPORTSMENUFEQ = 0;
  std::int32_t OPTIONSMENUFEQ = 0;
  std::int32_t TASKSPURCHASEMENUFEQ = 0;
  std::int32_t KV_FILEMENUFEQ = 0;
  std::int32_t KV_EDITMENUFEQ = 0;
  std::int32_t KV_TASKSMENUFEQ = 0;
  std::int32_t KV_VIEWMENUFEQ = 0;
  std::int32_t KV_REPORTSMENUFEQ = 0;
  std::int32_t KV_TOOLSMENUFEQ = 0;
  QueueRef<ItemRow, ItemQueue> ITEMQ;
  std::int32_t LASTFEQ = 0;
  std::array<std::int16_t, kSystemSelectedEntries> SYSTEMSELECTED{};
  std::int32_t PRODUCTNO = 0;
  QueueRef<TreeRow, TreeQueue> PROGMENUTREEQ;
  QueueRef<SecurityRow> USERSECDEFQ;
  QueueRef<SecurityRow> USERSECURITYQ;

  // Held by whoever uses PROGIDSTR, PROGIDARRAY, PROGSEQSTR or PROGSEQARRAY.
  std::mutex ScratchMutex;

 private:
  // In menu_loader.cpp:
  // LoadMenuItems up to the tree: TOOLBARQ is loaded, ITEMQ and
  // PROGMENUTREEQ are emptied, and the rows for ITEMQ are handed back, with
  // the tree's old storage, for the caller to finish and swap in.
  struct LoadedDefinitions {
    ItemQueue items;  // ascending ITEMNO, every ITEMFEQ 0
    TreeQueue treeStorage;
  };
  LoadedDefinitions LoadDefinitions(korv::Window& frame, std::string_view typeCode,
                                    std::int32_t selectedCount, std::span<const std::int16_t> selected);
};

// The one instance.
extern MenuManagerClass MenuManager;

}  // namespace menu
