// The command palette's search at office scale: 50,000 menu definitions
// with realistic names (a few words each from a sales desk's vocabulary,
// some with accents), loaded and built as the frame does, then
//  - the function index built from the built menus, against the load and
//    build of the menus themselves (headless view, which draws nothing, so
//    the load is at its fastest and the comparison at its strictest);
//  - the ranked list for one keystroke: each query the user types, letter
//    by letter, with a hundred functions of the user's own use to weigh;
//  - the memory the index holds.
// Run it on one core: taskset -c N build-bench/bin/function_index_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "menu/function_index.h"
#include "menu/function_usage.h"
#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefinitions = 50000;
constexpr int kTopLevelMenus = 36;
constexpr int kDeepestLevel = 4;
constexpr int kRounds = 7;

const char* const kWords[] = {
    "Customer",  "Invoice",   "Price",   "List",      "Sales",     "Region",       "Report",    "Order",
    "Open",      "Items",     "Credit",  "Note",      "Supplier",  "Payment",      "Terms",     "Campaign",
    "Lead",      "Contact",   "Account", "Territory", "Forecast",  "Quote",        "Delivery",  "Stock",
    "Warehouse", "Product",   "Group",   "Discount",  "Promotion", "Volume",       "Season",    "Analysis",
    "Summary",   "Detail",    "Monthly", "Weekly",    "Export",    "Import",       "Mail",      "Merge",
    "Verkäufe",  "Übersicht", "Währung", "Straße",    "Gebühren",  "Kundenkartei", "Rückstand", "Prüfung"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// The queries a person types, each measured at every length as typed.
const char* const kQueries[] = {"customer invoice",   "price list region", "cstmr rprt",
                                "verkaufe ubersicht", "qdtx 12",           "sales report monthly"};

std::string NameOf(unsigned seed) {
  std::string name;
  const unsigned words = 2 + seed % 3;
  for (unsigned w = 0; w < words; ++w) {
    if (!name.empty()) name += ' ';
    name += kWords[(seed / (w * 7 + 1) + w * 13) % kWordCount];
  }
  name.insert(0, "&");
  return name;
}

void WriteDefinitions(const std::string& path, int count) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO sysconf (type, progid, sortdesc, name, sysmask, iconfile, dllname, parentid, "
      "menutype, itempos, dllprocno, toolbar, defsetup, iconno, hidden) "
      "VALUES ('SM1', ?1, ?1, ?2, '1111111', 'icon.ico', ?7, ?3, ?4, ?5, ?6, ?8, 0, 3, 0)",
      -1, &insert, nullptr);
  std::vector<int> levels;
  std::vector<int> menus;
  std::vector<int> children;
  unsigned random = 12345;
  const auto next = [&] { return random = random * 1103515245u + 12345u, (random >> 8) & 0xFFFF; };
  const char* const modules[] = {"qdtx", "qdtx2", "qdr1", "qdrsales", "qdmail"};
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
      level = levels[parentNode] + 1;
      std::snprintf(parent, sizeof parent, "%06d", 100 + parentNode * 7);
      const unsigned kind = next() % 100;
      if (kind < 10 && level < kDeepestLevel)
        type = 1;
      else if (kind < 16)
        type = 3;
    }
    levels.push_back(level);
    children.push_back(0);
    const int position = parentNode < 0 ? i + 1 : ++children[parentNode];
    if (type == 1) menus.push_back(i);
    const std::string name = NameOf(next() * 65536u + next());
    sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, parent, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, type);
    sqlite3_bind_int(insert, 5, position);
    sqlite3_bind_int(insert, 6, static_cast<int>(next() % 400));
    sqlite3_bind_text(insert, 7, modules[i % 5], -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 8, i % 50 == 0 ? 1 : 0);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Setup {
  QTemporaryDir folder;
  std::unique_ptr<korv::Window> frame;
  std::shared_ptr<const menu::FunctionIndex> index;
  menu::UsageWeights usage;
  double loadMs = 0;
  double indexMs = 0;
  double indexAgainMs = 0;
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// As the frame builds it once its menus are made.
menu::FunctionIndex BuildIndex() {
  const menu::ToolbarQueue toolbarList = menu::MenuManager.TOOLBARQ.Copy();
  return menu::MenuManager.ITEMQ.Read(
      [&](const menu::ItemQueue& items) { return menu::FunctionIndex::Build(items, toolbarList); });
}

// Loads and builds the menus kRounds times, and builds the index from each.
void Prepare() {
  Setup& setup = TheSetup();
  const std::string database = setup.folder.filePath("korvalin.db").toStdString();
  qddf::CreateSchema(database);
  WriteDefinitions(database, kDefinitions);
  QDir().mkpath(setup.folder.filePath("data/system"));
  qddf::SetDatabaseFile(database);
  GV::CSYSTEM.SysDataPath = setup.folder.filePath("data").toStdString() + "/";
  GV::CSYSTEM.SysUserId = "bench";

  std::vector<double> loads;
  std::vector<double> indexes;
  for (int round = 0; round < kRounds; ++round) {
    auto frame = std::make_unique<korv::Window>(korv::WindowKind::Frame);
    frame->SetStatusZones({-1, 90, 52});
    frame->Open();
    const auto start = Clock::now();
    menu::MenuManager.OpenFiles();
    menu::MenuManager.SYSTEMSELECTED[0] = 7;
    menu::MenuManager.BuildMenus(*frame, "SM1", 10, menu::MenuManager.SYSTEMSELECTED);
    frame->Display();
    const auto built = Clock::now();
    auto index = std::make_shared<const menu::FunctionIndex>(BuildIndex());
    const auto indexed = Clock::now();
    loads.push_back(std::chrono::duration<double, std::milli>(built - start).count());
    indexes.push_back(std::chrono::duration<double, std::milli>(indexed - built).count());
    if (setup.frame) setup.frame->Close();
    setup.frame = std::move(frame);
    setup.index = std::move(index);
  }
  // The index alone, again and again on the same menus, for a figure without the load's cache effects.
  std::vector<double> again;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    const menu::FunctionIndex index = BuildIndex();
    again.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    benchmark::DoNotOptimize(index.Size());
  }
  setup.indexAgainMs = Median(again);
  setup.loadMs = Median(loads);
  setup.indexMs = Median(indexes);

  // A user who has chosen a hundred functions, some often, some long ago.
  menu::FunctionUsage usage;
  for (int i = 0; i < 400; ++i) {
    const menu::FunctionEntry entry =
        setup.index->Entry(static_cast<std::size_t>(i * 97 % 3000) * 11 % setup.index->Size());
    usage.Chose(entry.itemNo, 1'700'000'000 + i * 3600);
  }
  setup.usage = usage.Weights(1'700'000'000 + 400 * 3600);
}

// One keystroke: the query as typed so far, ranked, the first 50 rows kept.
void Keystroke(benchmark::State& state, std::string typed) {
  const Setup& setup = TheSetup();
  std::size_t total = 0;
  for (auto _ : state) {
    const menu::SearchResult result = setup.index->Find(typed, setup.usage, 50);
    total = result.total;
    benchmark::DoNotOptimize(result.matches.data());
  }
  state.counters["matches"] = static_cast<double>(total);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  korv::AdoptCurrentThread();
  menu::MenuManager.Construct();
  Prepare();
  const Setup& setup = TheSetup();

  for (const char* query : kQueries) {
    const std::string full(query);
    for (std::size_t length = 1; length <= full.size(); ++length) {
      const std::string typed = full.substr(0, length);
      if (typed.back() == ' ') continue;
      benchmark::RegisterBenchmark(("Keystroke/\"" + typed + "\"").c_str(), [typed](benchmark::State& state) {
        Keystroke(state, typed);
      })->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  sched_getaffinity(0, sizeof cpus, &cpus);
  std::printf("\ncores the process may use: %d\n", CPU_COUNT(&cpus));
  std::printf("definitions: %d, functions in the index: %zu\n", kDefinitions, setup.index->Size());
  std::printf("menu load and build (headless, median of %d): %.1f ms\n", kRounds, setup.loadMs);
  std::printf("function index build (median of %d):         %.1f ms = %.1f %% of the load\n", kRounds,
              setup.indexMs, 100.0 * setup.indexMs / setup.loadMs);
  std::printf("function index build, warm, alone (median of %d): %.1f ms\n", kRounds, setup.indexAgainMs);
  std::printf("function index memory: %.1f MB (%.0f bytes a function)\n",
              setup.index->MemoryBytes() / 1048576.0,
              static_cast<double>(setup.index->MemoryBytes()) / static_cast<double>(setup.index->Size()));

  setup.frame->Close();
  menu::MenuManager.Destruct();
  return 0;
}
