// korvapp: the launcher's process entry. The start-up steps run first, then
// the program body on runtime thread 1 while this thread draws the windows,
// then the exit steps.
#include "app/home_folder.h"
#include "app/language.h"
#include "app/login_and_run.h"
#include "app/password_intake.h"
#include "app/program.h"
#include "app/services.h"
#include "modules/loader/module_file.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/engine.h"
#include "modules/qddf/installation.h"
#include "modules/qdsub1/command_line_group.h"
#include "platform/runtime/close_down.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/translation.h"
#include "platform/view/qt/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <iostream>
#include <optional>
#include <utility>

namespace {

constexpr const char* kHelp =
    KORV_TR_NOOP("korvapp",
                 "Usage: korvapp [key=value | /key=value | /switch] ...\n"
                 "\n"
                 "Starts the Korvalin launcher: the log-in window, then the main window.\n"
                 "Keys are given as key=value or /key=value, in any letter case.\n"
                 "\n"
                 "  home=DIR       the installation to work on (else $KORVALIN_HOME, else the\n"
                 "                 demo installation that `make run` creates in build/demo,\n"
                 "                 else your own: $XDG_DATA_HOME/korvalin or ~/.local/share/korvalin,\n"
                 "                 which `korvadmin init --demo` makes)\n"
                 "  id=USER        user id offered to the log-in window\n"
                 "  pw=PASSWORD    password offered to the log-in window (or checked by a job).\n"
                 "                 Warning: other users of the computer can see it in the\n"
                 "                 process list until korvapp has read it; prefer pw=- or\n"
                 "                 KORVALIN_PASSWORD. Overwritten with x's once read.\n"
                 "  pw=-           read the password as one line from standard input\n"
                 "                 (without echo at a terminal)\n"
                 "  KORVALIN_PASSWORD=PASSWORD  (environment variable) the password when pw=\n"
                 "                 is not given; read once and removed from the environment\n"
                 "                 A password has at most 128 bytes (UTF-8); a longer one is\n"
                 "                 refused, never cut. Trailing blanks are not part of it.\n"
                 "  db=COMPANY     company code offered to the first log-in window\n"
                 "  startup=N      open a function right after the log-in (a desktop shortcut's\n"
                 "                 switch): 1 qdtx 1, 2 qdtx 200, 3 qdtx 53, 10 qdtx 2, 20 qdtx 14,\n"
                 "                 21 qdtx3 30, 22 qdtx3 31, 23 qdtx3 3 (module and procedure);\n"
                 "                 any other value opens nothing\n"
                 "\n"
                 "Command-line jobs for other programs (no log-in window; with a display no\n"
                 "message box waits for anybody: messages go to standard error):\n"
                 "  cmd=GENINV id=USER pw=PASSWORD db=COMPANY\n"
                 "                 checks the user, password and company, logs in and closes\n"
                 "                 down again; no window opens\n"
                 "  cmd=SENDMAIL id=USER pw=PASSWORD db=COMPANY maillist=LIST mailmsg=TEXT\n"
                 "                 logs in, opens the main window, hands the mail list and the\n"
                 "                 message to the mail module, and ends when the module closes\n"
                 "                 the window\n"
                 "  The command name may be in any letter case. Also carried to the modules,\n"
                 "  not read by the launcher: tp=, param1=, param2=, param3=, webparam=,\n"
                 "  email=, webaddr=. Values with blanks are one argument each (quote them\n"
                 "  in a shell). Give the password with pw=- or KORVALIN_PASSWORD rather\n"
                 "  than pw=PASSWORD, which others can see in the process list at the start.\n"
                 "  Exit status: 0 done, 2 no installation, 3 unknown command, 4 user or\n"
                 "  password refused, 5 company not on file, 6 log-in refused, 7 no display\n"
                 "  for an interactive log-in, 8 the database cannot be used, 9 the database\n"
                 "  server cannot be reached, 10 a module the job needs is not there. Every\n"
                 "  status but 0 is also said on standard error.\n"
                 "\n"
                 "Networking trace (banner lines on standard error):\n"
                 "  /nettalklog /nettalklogerrors /neterrors /netall   write the banners\n"
                 "  /netnolog                                          write none, whatever else is given\n"
                 "\n"
                 "  --help       this text\n"
                 "  --version    the program's version\n");

// The installation could not be found; documented in README.
constexpr int kExitNoInstallation = 2;

constexpr const char* kNoInstallation =
    KORV_TR_NOOP("korvapp",
                 "No Korvalin installation was found.\n\n"
                 "Name one with home=DIR or the environment variable KORVALIN_HOME, or make "
                 "your own, filled with the demo data, with\n\n"
                 "    korvadmin init --demo\n\n"
                 "It goes to ~/.local/share/korvalin, where korvapp looks when no installation "
                 "is named. (In a source tree, make run creates the demo installation in build/demo.)");

constexpr const char* kVersion = "korvapp " KORVALIN_VERSION "\n";

// True when the command line names a job (cmd= not blank as the services
// module reads it): nobody is expected at the screen then.
bool NamesAJob(const korv::CommandLine& commandLine) {
  decltype(qdsub1::COMMANDLINEGROUP::CMD_FN) command;
  command = commandLine.Value("cmd");
  return !command.blank();
}

// A refused job, in words for whoever reads the calling program's log; the
// exit status says the same to the program. The other refusals are told where
// they happen (the company through the data module's message service, the
// missing display by the log-in).
void TellWhyTheJobWasRefused(int status, const korv::CommandLine& commandLine) {
  switch (static_cast<app::RunOutcome>(status)) {
    case app::RunOutcome::UnknownCommand:
      std::cerr << "korvapp: unknown command \"" << commandLine.Value("cmd")
                << "\": cmd= takes SENDMAIL or GENINV\n";
      break;
    case app::RunOutcome::RefusedUser:
      std::cerr << "korvapp: the user id or the password was refused\n";
      break;
    case app::RunOutcome::RefusedLogin:
      std::cerr << "korvapp: the log-in refused the job's user, password or company\n";
      break;
    case app::RunOutcome::DatabaseUnreachable:
      std::cerr << "korvapp: the database cannot be reached: "
                << qddf::DescribeDatabase(qddf::CurrentDatabaseSettings()) << "\n";
      break;
    default:
      break;
  }
}

// The program's resources: "resources" beside the program in a build tree,
// share/korvalin/resources in an installed one.
std::string FindResourceFolder(const QString& programDir) {
  for (const QString& candidate :
       {programDir + "/resources", programDir + "/" KORV_BIN_TO_DATADIR "/resources"}) {
    if (QFileInfo(candidate + "/windows").isDir()) return QDir(candidate).absolutePath().toStdString();
  }
  return (programDir + "/resources").toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // The help in the desktop's language: the program's resources hold the catalogues.
  const QString programDir = QString::fromStdString(korv::ProgramFolder());
  // Before anything is shown: the message about a missing installation carries the program's icon too.
  korv::SetResourceFolder(FindResourceFolder(programDir));
  app::UseDesktopLanguage();
  korv::StandardOptions options(korv::Tr("korvapp", kHelp), kVersion);
  if (auto status = options.Handle(korv::CommandLine(argc, argv), std::cout)) return *status;
  // First of all, while nothing else reads the arguments or the environment.
  app::PasswordIntake intake = app::TakePassword(argc, argv);
  // Before any thread starts, so that a termination signal reaches only its watcher.
  korv::WatchTerminationSignals();
  korv::SetCloseDownHandler(&app::CloseDown);
  korv::CommandLine::SetProcess(std::move(intake.commandLine));
  if (!intake.problem.empty()) {
    std::cerr << "korvapp: " << intake.problem << "\n";
    return static_cast<int>(app::RunOutcome::RefusedUser);
  }

  const std::optional<app::HomeFolder> home =
      app::ChooseHomeFolder(korv::CommandLine::Process(), programDir.toStdString());
  // A folder that was named but holds no installation is never set up as
  // one: nothing is written into it, and the message names it.
  const std::string problem = home && home->given ? app::InstallationProblem(home->path) : std::string();
  if (!home || !problem.empty()) {
    const std::string noInstallation = korv::Tr("korvapp", kNoInstallation);
    const std::string text =
        problem.empty() ? noInstallation
                        : korv::Fill(korv::Tr("korvapp", "No Korvalin installation was found in %1: %2."),
                                     {home->path, problem}) +
                              "\n\n" + noInstallation;
    std::cerr << "korvapp: " << text << "\n";
    // Started from the desktop there is no terminal to read that: say it in a window too.
    if (!NamesAJob(korv::CommandLine::Process()) && korv::DisplayAvailable()) {
      korv::RunApplication(argc, argv, [text] {
        korv::Message(text, "Korvalin", korv::MessageIcon::Warning);
        return kExitNoInstallation;
      });
    }
    return kExitNoInstallation;
  }
  if (home->isDemo)
    std::cerr << korv::Fill(korv::Tr("korvapp", "korvapp: using the demo installation in %1"), {home->path})
              << "\n";
  qddf::SetInstallationFolder(home->path);

  app::StartupSteps();
  const bool job = NamesAJob(korv::CommandLine::Process());
  // The feature modules' files are mapped while Qt starts; the program body
  // still loads them after the splash, reports what cannot be loaded and
  // starts them in order.
  const int status = korv::RunApplication(
      argc, argv, &app::ProgramBody, job ? korv::ViewChoice::Unattended : korv::ViewChoice::Automatic,
      [files = app::Modules().FeatureModuleFiles()] { korv::MapModuleFiles(files); });
  app::ExitSteps();
  if (job) TellWhyTheJobWasRefused(status, korv::CommandLine::Process());
  return status;
}
