// About: what this installation of the launcher is, for the user and for
// whoever helps them: the version, the installation folder, the database it
// works on and the modules the launcher loaded or could not load.
//
// The database line names the engine and the file, or the server, the
// database and the user, as the data module has them from korvalin.ini.
// It never names a password: the data module has none (libpq reads it from
// the password file when it connects).
#include "account_windows.h"

#include "modules/qddf/engine.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/module_report.h"
#include "modules/sdk/module_abi.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"

#include <string>
#include <vector>

namespace qdtx_account {
namespace {

std::string DatabaseLine() {
  const qddf::DatabaseSettings database = qddf::CurrentDatabaseSettings();
  if (database.driver == qddf::Driver::kSqlite) {
    return korv::Fill(korv::Tr("QDTX", "Database: SQLite, file %1"), {database.file});
  }
  if (!database.service.empty()) {
    return korv::Fill(korv::Tr("QDTX", "Database: PostgreSQL, service %1"), {database.service});
  }
  std::string server = database.host.empty() ? "localhost" : database.host;
  if (!database.port.empty()) server += ":" + database.port;
  std::string line = korv::Fill(korv::Tr("QDTX", "Database: PostgreSQL on %1"), {server});
  if (!database.name.empty()) line += korv::Fill(korv::Tr("QDTX", ", database %1"), {database.name});
  if (!database.user.empty()) line += korv::Fill(korv::Tr("QDTX", ", as %1"), {database.user});
  return line;
}

std::vector<std::string> ModuleLines() {
  std::vector<std::string> lines;
  for (const qddf::ModuleState& module : qddf::ModuleStates()) {
    if (module.loaded) {
      const std::string version = std::to_string(module.abiVersion);
      lines.push_back(module.file.empty()
                          ? korv::Fill(korv::Tr("QDTX", "%1: interface version %2, part of the launcher"),
                                       {module.name, version})
                          : korv::Fill(korv::Tr("QDTX", "%1: interface version %2, %3"),
                                       {module.name, version, module.file}));
    } else {
      lines.push_back(korv::Fill(korv::Tr("QDTX", "%1: not loaded, %2"), {module.name, module.failure}));
    }
  }
  if (lines.empty()) lines.push_back(korv::Tr("QDTX", "The launcher has not said which modules it loaded."));
  return lines;
}

class AboutWindow final : public korv::WindowManager {
 public:
  AboutWindow() : window_(korv::WindowKind::Dialog) {
    std::vector<std::string> lines{
        korv::Fill(korv::Tr("QDTX", "Korvalin %1 (module interface version %2)"),
                   {qddf::ProductVersion(), std::to_string(KORV_MODULE_ABI_VERSION)}),
        korv::Fill(korv::Tr("QDTX", "Installation folder: %1"), {qddf::InstallationFolder()}),
        DatabaseLine(),
        korv::Fill(korv::Tr("QDTX", "Logged in: %1, company %2"),
                   {GV::CSYSTEM.SysUserId.str(), GV::CSYSTEM.SysCompanyCode.str()}),
        "",
        korv::Tr("QDTX", "Modules:"),
    };
    for (std::string& line : ModuleLines()) lines.push_back("  " + std::move(line));

    window_.SetCaption(korv::Tr("QDTX", "About Korvalin"));
    window_.SetEscapeCloses(true);
    constexpr std::int32_t kWidth = 320;
    std::int32_t y = 8;
    for (std::string& line : lines) {
      const korv::ControlNumber text = window_.CreateControl(korv::ControlType::String);
      window_.SetControlText(text, std::move(line));
      window_.SetControlRect(text, {8, y, kWidth - 16, 10});
      window_.ShowControl(text);
      y += 11;
    }
    close_ = window_.CreateControl(korv::ControlType::Button);
    window_.SetControlText(close_, korv::Tr("QDTX", "Close"));
    window_.SetControlRect(close_, {kWidth - 58, y + 4, 50, 16});
    window_.SetDefaultButton(close_, true);
    window_.SetCancelButton(close_, true);
    window_.ShowControl(close_);
    window_.SetGeometry({0, 0, kWidth, y + 28});
  }

  std::int32_t Init() override {
    if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
    Open(window_, nullptr);
    return korv::LEVEL_BENIGN;
  }

  std::int32_t TakeFieldEvent() override {
    if (Field() == close_ && EventCode() == korv::EVENT_ACCEPTED) PostCompleted();
    return WindowManager::TakeFieldEvent();
  }

 private:
  korv::Window window_;
  korv::ControlNumber close_ = 0;
};

}  // namespace

void RunAboutWindow() {
  AboutWindow window;
  window.Run();
}

}  // namespace qdtx_account
