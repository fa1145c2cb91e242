// Loading and building the menus for 1,000, 10,000 and 50,000 definitions
// on a real SQLite file, with the headless view and with the Qt view
// offscreen, each beside a baseline that does only the unavoidable work:
// reading the same rows with SQLite's C API and creating the same menus
// directly, appended in their final order. At the end it prints, per size,
// the launcher's time over the baseline's, and the peak memory.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "platform/runtime/headless_view.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "platform/view/qt/qt_view.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTopLevelMenus = 36;
constexpr int kDeepestLevel = 5;

// --- The installation -------------------------------------------------------

struct Node {
  int level;
  int children = 0;
};

// A realistic menu: a few dozen top-level menus, sub-menus nesting to five
// levels, separators between groups, some toolbar functions and switches.
void WriteDefinitions(const std::string& path, int count) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  if (std::getenv("BENCH_WAL")) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO sysconf (type, progid, sortdesc, name, sysmask, iconfile, dllname, parentid, "
      "menutype, itempos, dllprocno, toolbar, defsetup, iconno, hidden) "
      "VALUES ('SM1', ?1, ?1, ?2, ?9, 'icon.ico', 'qdtx', ?3, ?4, ?5, ?6, ?7, ?8, 3, ?10)",
      -1, &insert, nullptr);
  sqlite3_stmt* tpl = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO sysdef (type, code, value) VALUES ('TPL', ?1, ?2)", -1, &tpl, nullptr);
  std::vector<Node> nodes;
  std::vector<int> menus;  // nodes that are menus above the deepest level
  unsigned random = 12345;
  const auto next = [&] { return random = random * 1103515245u + 12345u, (random >> 8) & 0xFFFF; };
  char id[16];
  char parent[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(id, sizeof id, "%06d", 100 + i * 7);
    int type = 2;
    int level = 1;
    int parentNode = -1;
    if (i < kTopLevelMenus) {
      type = 1;
      std::snprintf(parent, sizeof parent, "1");
    } else {
      parentNode = menus[next() % menus.size()];
      level = nodes[parentNode].level + 1;
      std::snprintf(parent, sizeof parent, "%06d", 100 + parentNode * 7);
      const unsigned kind = next() % 100;
      if (kind < 12 && level < kDeepestLevel)
        type = 1;
      else if (kind < 20)
        type = 3;
    }
    const int position = parentNode < 0 ? i + 1 : ++nodes[parentNode].children;
    nodes.push_back({level});
    if (type == 1) menus.push_back(i);
    const std::string name = (type == 1 ? "&Menu " : "&Item ") + std::to_string(i);
    sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, parent, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, type);
    sqlite3_bind_int(insert, 5, position);
    sqlite3_bind_int(insert, 6, i % 400);
    sqlite3_bind_int(insert, 7, i % 50 == 0 ? 1 : 0);
    sqlite3_bind_int(insert, 8, i % 100 == 0 ? 1 : 0);
    // As in an office's menu, a few per cent of the functions never show:
    // hidden ones, and ones masked out for the system the benchmark selects
    // (7). Menus stay: the entries of a menu that is not loaded stand on the
    // menu bar itself, which no office wants thousands of.
    const bool dropped = type != 1 && i >= kTopLevelMenus && next() % 100 < 3;
    const bool masked = dropped && next() % 2 == 0;
    sqlite3_bind_text(insert, 9, masked ? "1111110" : "1111111", -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 10, dropped && !masked ? 1 : 0);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    // Template switches: most switch their function on, every fifth one off.
    if (i % 100 == 7) {
      sqlite3_bind_text(tpl, 1, id, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(tpl, 2, i % 500 == 7 ? 0 : 1);
      sqlite3_step(tpl);
      sqlite3_reset(tpl);
    }
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(tpl);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// With BENCH_KEEP=DIR the installations (and the final menus the baseline
// makes, see FinalMenusFor) are kept in DIR/<size>/ and reused by later
// runs, so that a run of the baseline alone reads a database another
// process wrote and its peak memory holds nothing of the launcher's.
const char* KeptFolder() {
  const char* kept = std::getenv("BENCH_KEEP");
  return kept != nullptr && *kept != '\0' ? kept : nullptr;
}

struct Installation {
  QTemporaryDir temporary;
  QDir folder;
  std::string database;
};

Installation& InstallationOf(int count) {
  static std::map<int, std::unique_ptr<Installation>> all;
  auto& slot = all[count];
  if (!slot) {
    slot = std::make_unique<Installation>();
    slot->folder = KeptFolder() != nullptr
                       ? QDir(QString::fromLocal8Bit(KeptFolder()) + "/" + QString::number(count))
                       : QDir(slot->temporary.path());
    slot->database = slot->folder.filePath("korvalin.db").toStdString();
    if (!QFileInfo::exists(slot->folder.filePath("korvalin.db"))) {
      QDir().mkpath(slot->folder.path());
      qddf::CreateSchema(slot->database);
      WriteDefinitions(slot->database, count);
    }
    QDir().mkpath(slot->folder.filePath("data/system"));
  }
  return *slot;
}

void UseInstallation(int count) {
  Installation& installation = InstallationOf(count);
  qddf::CloseThreadFiles();
  qddf::SetDatabaseFile(installation.database);
  GV::CSYSTEM.SysDataPath = installation.folder.filePath("data").toStdString() + "/";
  GV::CSYSTEM.SysUserId = "bench";
}

// --- The final menus, as the baseline creates them -----------------------------

struct FinalEntry {
  korv::ControlType type;
  int parent;  // index of the parent entry, -1 for the menu bar
  std::string text;
  bool separator;
};

// The menus of a built frame, parents before their children, each parent's
// entries in their final order.
std::vector<FinalEntry> FinalMenus(const korv::Window& frame) {
  std::vector<FinalEntry> entries;
  std::vector<std::pair<korv::ControlNumber, int>> pending = {{0, -1}};
  for (std::size_t at = 0; at < pending.size(); ++at) {
    const auto [number, index] = pending[at];
    for (const korv::ControlNumber child : frame.Children(number)) {
      const korv::Control control = *frame.GetControl(child);
      entries.push_back({control.type, index, control.text, control.separator});
      pending.push_back({child, static_cast<int>(entries.size()) - 1});
    }
  }
  return entries;
}

// Reads what the loader reads, with the C API: every definition of the type
// in key order, and the template switches.
std::size_t ReadRowsDirectly(const std::string& database) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(
      db,
      "SELECT rowid, oid, type, progid, sortdesc, name, sysmask, iconfile, dllname, parentid, menutype, "
      "hidden, itempos, funcno, dllprocno, kv_basic, kv_personal, iconno, toolbar, defsetup "
      "FROM sysconf WHERE type = 'SM1' ORDER BY type, sortdesc, rowid",
      -1, &rows, nullptr);
  std::size_t bytes = 0;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    for (int column = 0; column < 20; ++column)
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(rows, column));
  }
  sqlite3_finalize(rows);
  sqlite3_stmt* templates = nullptr;
  sqlite3_prepare_v2(db, "SELECT code, value FROM sysdef WHERE type = 'TPL' ORDER BY type, code", -1,
                     &templates, nullptr);
  while (sqlite3_step(templates) == SQLITE_ROW)
    bytes += static_cast<std::size_t>(sqlite3_column_bytes(templates, 0));
  sqlite3_finalize(templates);
  sqlite3_close(db);
  return bytes;
}

// --- What a build made, for comparing two builds of the launcher ------------------

void BuildOnce(korv::Window& frame);

struct Digest {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  void Add(const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
      hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
  }
  void Add(const std::string& text) {
    Add(text.data(), text.size());
    Add("\n", 1);
  }
  template <typename Row, typename Queue>
  void AddQueue(const menu::QueueRef<Row, Queue>& queue) {
    queue.Read([&](const Queue& rows) {
      for (const Row& row : rows) Add(&row, sizeof row);
    });
  }
};

// One number for the queues (ITEMQ with its control numbers, PROGMENUTREEQ,
// TOOLBARQ) and the frame's controls and their order after one build.
std::uint64_t BuildDigest(int count) {
  UseInstallation(count);
  korv::Window frame(korv::WindowKind::Frame);
  BuildOnce(frame);
  Digest digest;
  digest.AddQueue(menu::MenuManager.ITEMQ);
  digest.AddQueue(menu::MenuManager.PROGMENUTREEQ);
  digest.AddQueue(menu::MenuManager.TOOLBARQ);
  for (korv::ControlNumber number = 1; number <= frame.HighestControl(); ++number) {
    const std::optional<korv::Control> control = frame.GetControl(number);
    if (!control) continue;
    digest.Add(std::to_string(number) + " " + std::to_string(static_cast<int>(control->type)) + " " +
               std::to_string(control->parent) + " " + std::to_string(control->visible) + " " +
               std::to_string(control->separator) + " " + std::to_string(static_cast<int>(control->action)) +
               " " + control->text);
    for (const korv::ControlNumber child : frame.Children(number)) digest.Add(&child, sizeof child);
  }
  for (const korv::ControlNumber child : frame.Children(0)) digest.Add(&child, sizeof child);
  return digest.hash;
}

// --- Results --------------------------------------------------------------------

enum class Side { Launcher, Baseline };
struct RowKey {
  std::string view;
  int cores;  // 1 for the rows pinned to one core, 0 for the machine's own
  int count;
  auto operator<=>(const RowKey&) const = default;
};
std::map<RowKey, std::map<Side, std::vector<double>>>& Timings() {
  static std::map<RowKey, std::map<Side, std::vector<double>>> timings;
  return timings;
}

void Note(benchmark::State& state, const char* view, int count, Side side, double seconds) {
  state.SetIterationTime(seconds);
  Timings()[{view, static_cast<int>(state.range(1)), count}][side].push_back(seconds);
}

// --- One core -------------------------------------------------------------------

// The CPUs the process was started on, kept before any row pins it.
cpu_set_t& StartingCpus() {
  static cpu_set_t cpus = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
  }();
  return cpus;
}

// Every thread of the process on the given CPUs; threads started later inherit
// the mask of the thread that starts them.
void SetProcessCpus(const cpu_set_t& cpus) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* task = readdir(tasks)) {
    const int tid = std::atoi(task->d_name);
    if (tid > 0) sched_setaffinity(tid, sizeof cpus, &cpus);
  }
  closedir(tasks);
}

// For the length of a row marked one-core (its second argument is 1), the
// whole process runs on the first CPU it was given, as on a one-core machine.
class CoresForRow {
 public:
  explicit CoresForRow(const benchmark::State& state) : pinned_(state.range(1) == 1) {
    if (!pinned_) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &StartingCpus())) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    SetProcessCpus(one);
  }
  ~CoresForRow() {
    if (pinned_) SetProcessCpus(StartingCpus());
  }
  CoresForRow(const CoresForRow&) = delete;
  CoresForRow& operator=(const CoresForRow&) = delete;

 private:
  bool pinned_;
};

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// --- Headless ---------------------------------------------------------------------

void BuildOnce(korv::Window& frame) {
  menu::MenuManager.OpenFiles();
  menu::MenuManager.SYSTEMSELECTED[0] = 7;
  menu::MenuManager.BuildMenus(frame, "SM1", 10, menu::MenuManager.SYSTEMSELECTED);
}

void Headless_Launcher(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const CoresForRow cores(state);
  UseInstallation(count);
  for (auto _ : state) {
    korv::Window frame(korv::WindowKind::Frame);
    frame.SetStatusZones({-1, 90, 52});
    frame.Open();
    const auto start = Clock::now();
    BuildOnce(frame);
    frame.Display();
    Note(state, "headless", count, Side::Launcher,
         std::chrono::duration<double>(Clock::now() - start).count());
    frame.Close();
  }
  state.counters["peak_MB"] = PeakMegabytes();
  state.counters["items"] = static_cast<double>(menu::MenuManager.ITEMQ.Records());
}

// The final menus of a size: built once with the headless view, or with
// BENCH_KEEP read from the file an earlier run kept of them (a line per
// entry: type, parent, separator, text).
std::vector<FinalEntry> FinalMenusFor(int count) {
  UseInstallation(count);
  const QString keptFile = InstallationOf(count).folder.filePath("final-menus.txt");
  std::vector<FinalEntry> entries;
  if (KeptFolder() != nullptr) {
    if (std::FILE* file = std::fopen(keptFile.toLocal8Bit().constData(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, file) != nullptr) {
        int type = 0, parent = 0, separator = 0, textAt = 0;
        if (std::sscanf(line, "%d %d %d|%n", &type, &parent, &separator, &textAt) < 3) break;
        std::string text = line + textAt;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        entries.push_back({static_cast<korv::ControlType>(type), parent, std::move(text), separator != 0});
      }
      std::fclose(file);
      if (!entries.empty()) return entries;
    }
  }
  {
    korv::Window frame(korv::WindowKind::Frame);
    BuildOnce(frame);
    entries = FinalMenus(frame);
  }
  if (KeptFolder() != nullptr) {
    if (std::FILE* file = std::fopen(keptFile.toLocal8Bit().constData(), "w")) {
      for (const FinalEntry& entry : entries)
        std::fprintf(file, "%d %d %d|%s\n", static_cast<int>(entry.type), entry.parent,
                     entry.separator ? 1 : 0, entry.text.c_str());
      std::fclose(file);
    }
  }
  return entries;
}

void Headless_Baseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const CoresForRow cores(state);
  const std::vector<FinalEntry> final = FinalMenusFor(count);
  const std::string database = InstallationOf(count).database;
  for (auto _ : state) {
    korv::Window frame(korv::WindowKind::Frame);
    frame.SetStatusZones({-1, 90, 52});
    frame.Open();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(ReadRowsDirectly(database));
    std::vector<korv::ControlNumber> numbers(final.size());
    for (std::size_t i = 0; i < final.size(); ++i) {
      const FinalEntry& entry = final[i];
      numbers[i] = frame.CreateControl(entry.type, 0, entry.parent < 0 ? 0 : numbers[entry.parent], 0);
      if (entry.separator)
        frame.SetSeparator(numbers[i], true);
      else
        frame.SetControlText(numbers[i], entry.text);
      frame.ShowControl(numbers[i]);
    }
    frame.Display();
    Note(state, "headless", count, Side::Baseline,
         std::chrono::duration<double>(Clock::now() - start).count());
    frame.Close();
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

// --- Qt view, offscreen -----------------------------------------------------------

std::shared_ptr<korv::QtView>& TheQtView() {
  static std::shared_ptr<korv::QtView> view;
  return view;
}

// The frame's side of a Qt round, on a runtime thread of its own as in the
// program: it opens the frame, and once the GUI thread has drawn it, builds
// the menus while the GUI thread draws what the build hands over.
class FrameThread {
 public:
  explicit FrameThread(QEventLoop& gui) : gui_(gui) {
    thread_ = korv::StartThread([this] { Run(); }, 0);
  }
  ~FrameThread() {
    Tell(Step::Stop);
    korv::WaitForThreadEnd(thread_, std::chrono::minutes(1));
  }

  // Has the thread open a frame; true once the GUI thread has drawn it.
  bool OpenFrame() {
    Tell(Step::Open);
    return RunGuiUntilTold() && TheQtView()->WidgetFor(frameId_) != nullptr;
  }
  // Has the thread build the frame's menus: the moment it began, and true
  // once the GUI thread has drawn everything the build made.
  bool Build(Clock::time_point& started) {
    Tell(Step::Build);
    const bool done = RunGuiUntilTold();
    started = started_;
    return done;
  }
  void CloseFrame() {
    Tell(Step::Close);
    RunGuiUntilTold();
  }
  korv::WindowId FrameId() const { return frameId_; }

 private:
  enum class Step { None, Open, Build, Close, Stop };

  void Tell(Step step) {
    {
      std::lock_guard lock(mutex_);
      step_ = step;
    }
    wake_.notify_all();
  }
  // The GUI thread's events, until the frame's thread says it is done.
  bool RunGuiUntilTold() { return gui_.exec() == 0; }
  // Said after the frame's last batch, which the GUI thread draws first.
  void Done() {
    QMetaObject::invokeMethod(
        &gui_,
        [this] {
          TheQtView()->DrawPending();
          gui_.exit(0);
        },
        Qt::QueuedConnection);
  }

  void Run() {
    std::unique_ptr<korv::Window> frame;
    for (;;) {
      Step step;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return step_ != Step::None; });
        step = std::exchange(step_, Step::None);
      }
      switch (step) {
        case Step::Open:
          frame = std::make_unique<korv::Window>(korv::WindowKind::Frame);
          frame->SetStatusZones({-1, 90, 52});
          frame->Open();
          frame->Show();
          frame->Display();
          frameId_ = frame->Id();
          break;
        case Step::Build:
          started_ = Clock::now();
          BuildOnce(*frame);
          frame->Display();
          break;
        case Step::Close:
          frame->Close();
          frame.reset();
          break;
        case Step::Stop:
          qddf::CloseThreadFiles();
          return;
        case Step::None:
          break;
      }
      Done();
    }
  }

  QEventLoop& gui_;
  korv::ThreadNumber thread_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  Step step_ = Step::None;
  std::atomic<korv::WindowId> frameId_{0};
  Clock::time_point started_;
};

void Qt_Launcher(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const CoresForRow cores(state);
  const std::vector<FinalEntry> final = FinalMenusFor(count);
  const int menuBar = static_cast<int>(
      std::count_if(final.begin(), final.end(), [](const FinalEntry& e) { return e.parent < 0; }));
  korv::InstallView(TheQtView());
  UseInstallation(count);
  {
    QEventLoop gui;
    FrameThread frameThread(gui);
    for (auto _ : state) {
      if (!frameThread.OpenFrame()) {
        state.SkipWithError("the frame was not drawn");
        break;
      }
      Clock::time_point start;
      const bool built = frameThread.Build(start);
      const auto end = Clock::now();
      auto* window = qobject_cast<QMainWindow*>(TheQtView()->WidgetFor(frameThread.FrameId()));
      if (!built || !window || window->menuBar()->actions().size() != menuBar) {
        state.SkipWithError("the menu bar was not drawn");
        break;
      }
      Note(state, "qt", count, Side::Launcher, std::chrono::duration<double>(end - start).count());
      frameThread.CloseFrame();
    }
  }
  korv::InstallView(std::make_shared<korv::HeadlessView>());
  state.counters["peak_MB"] = PeakMegabytes();
}

void Qt_Baseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const CoresForRow cores(state);
  const std::vector<FinalEntry> final = FinalMenusFor(count);
  const std::string database = InstallationOf(count).database;
  for (auto _ : state) {
    auto window = std::make_unique<QMainWindow>();
    window->resize(618, 382);
    window->show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const auto start = Clock::now();
    benchmark::DoNotOptimize(ReadRowsDirectly(database));
    std::vector<QMenu*> menus(final.size(), nullptr);
    for (std::size_t i = 0; i < final.size(); ++i) {
      const FinalEntry& entry = final[i];
      QWidget* container = entry.parent < 0 ? static_cast<QWidget*>(window->menuBar()) : menus[entry.parent];
      if (entry.type == korv::ControlType::Menu) {
        menus[i] = new QMenu(window.get());
        menus[i]->setTitle(QString::fromStdString(entry.text));
        container->addAction(menus[i]->menuAction());
      } else {
        auto* action = new QAction(window.get());
        if (entry.separator)
          action->setSeparator(true);
        else
          action->setText(QString::fromStdString(entry.text));
        container->addAction(action);
      }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Note(state, "qt", count, Side::Baseline, std::chrono::duration<double>(Clock::now() - start).count());
    window.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

constexpr int kSizes[] = {1000, 10000, 50000};

// Rounds per row: nine, or BENCH_ITER. On a shared machine three rounds let
// a row's median move by a third between runs; nine keep it within a few per cent.
int Rounds() {
  const char* rounds = std::getenv("BENCH_ITER");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 9;
}

// Each size on the machine's cores, then pinned to one core.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"size", "one_core"});
  for (int cores : {0, 1}) {
    for (int size : kSizes) b->Args({size, cores});
  }
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Rounds());
}

BENCHMARK(Headless_Baseline)->Apply(Sizes);
BENCHMARK(Headless_Launcher)->Apply(Sizes);
BENCHMARK(Qt_Baseline)->Apply(Sizes);
BENCHMARK(Qt_Launcher)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  StartingCpus();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  korv::AdoptCurrentThread();
  TheQtView() = std::make_shared<korv::QtView>();
  menu::MenuManager.Construct();

  if (qEnvironmentVariableIsSet("BENCH_DIGEST")) {
    for (int size : kSizes)
      std::printf("digest %6d: %016llx\n", size, static_cast<unsigned long long>(BuildDigest(size)));
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\nLauncher time over baseline time (medians, and fastest round over fastest round):\n");
  std::printf("%-10s %6s %8s %12s %12s %7s %7s\n", "view", "cores", "size", "launcher ms", "baseline ms",
              "ratio", "min");
  for (const auto& [key, sides] : Timings()) {
    const auto launcher = sides.find(Side::Launcher);
    const auto baseline = sides.find(Side::Baseline);
    if (launcher == sides.end() || baseline == sides.end()) continue;
    const double l = Median(launcher->second);
    const double b = Median(baseline->second);
    const double lMin = *std::min_element(launcher->second.begin(), launcher->second.end());
    const double bMin = *std::min_element(baseline->second.begin(), baseline->second.end());
    std::printf("%-10s %6s %8d %12.1f %12.1f %7.2f %7.2f\n", key.view.c_str(), key.cores == 1 ? "1" : "all",
                key.count, l * 1000, b * 1000, l / b, lMin / bMin);
  }
  std::printf("peak memory: %.0f MB\n", PeakMegabytes());

  TheQtView()->Shutdown();
  menu::MenuManager.Destruct();
  korv::InstallView(nullptr);
  TheQtView().reset();
  qddf::CloseThreadFiles();
  return 0;
}
