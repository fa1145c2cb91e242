// Loading and building the menus for 10,000 and 50,000 definitions on each
// database engine, side by side: an SQLite file, and a PostgreSQL server
// reached over a loopback TCP socket (a private server this program starts
// with tests/support/postgres_cluster.sh and removes at its end). The same
// definitions are written to both through the data module's engine. Every
// round is the launcher's own BuildMenus with the headless view; at the end
// it prints, per size, both medians, their ratio and the server round trips
// one load costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_manager.h"
#include "modules/qddf/engine.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Definitions 0 to 35 become menus directly under parent "1", so the list of possible parents is
// never empty when definition 36 draws from it.
constexpr int kTopLevelMenus = 36;
// Only definitions above this level may be menus. Menus therefore stop at level 4, and level 5
// holds only their entries.
constexpr int kDeepestLevel = 5;

// --- The server ---------------------------------------------------------------

class BenchServer {
 public:
  BenchServer() {
    // mkdtemp writes the final name over the X's, so this must be a writable array. If it fails,
    // folder_ stays empty, ok_ stays false and the destructor has nothing to stop.
    char folder[] = "/tmp/korv-pg-bench.XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    // Derived from the process id so that parallel runs seldom collide, and kept within 20000 to
    // 49999: process 4321 gives 73457 % 30000 = 13457, hence port 33457.
    port_ = std::to_string(20000 + (::getpid() * 17) % 30000);
    ok_ = Script("start " + folder_ + " " + port_ + " >/dev/null");
  }
  ~BenchServer() {
    // Depends on the folder and not on ok_, so a start that failed halfway is stopped too.
    if (!folder_.empty()) Script("stop " + folder_);
  }
  bool ok() const { return ok_; }
  // A database of its own for one size, over TCP on the loopback address.
  qddf::DatabaseSettings Database(const std::string& name) const {
    qddf::DatabaseSettings settings;
    settings.driver = qddf::Driver::kPostgresql;
    settings.host = "127.0.0.1";
    settings.port = port_;
    settings.user = "postgres";
    settings.name = name;
    return settings;
  }
  bool CreateDatabase(const std::string& name) const {
    // A host that begins with a slash makes psql use the Unix socket in that folder; only the
    // measured connections go over TCP. The name enters both the shell line and the SQL unquoted,
    // so it must be a plain identifier such as bench_10000.
    const std::string line = "psql -q -h " + folder_ + " -p " + port_ +
                             " -U postgres -d postgres -c 'CREATE DATABASE " + name +
                             " TEMPLATE template0' >/dev/null";
    return std::system(line.c_str()) == 0;
  }

 private:
  static bool Script(const std::string& arguments) {
    const std::string line = std::string(KORV_SOURCE_DIR) + "/tests/support/postgres_cluster.sh " + arguments;
    return std::system(line.c_str()) == 0;
  }
  std::string folder_;
  std::string port_;
  bool ok_ = false;
};

// Started on the first call, which comes from the first PostgreSQL row, so a run filtered to
// SQLite starts no server. The static's destructor stops it after main has returned.
BenchServer& Server() {
  static BenchServer server;
  return server;
}

// --- The installations ------------------------------------------------------------

struct Node {
  int level;
  // Entries placed under this node so far; the next one takes this count plus one as its position.
  int children = 0;
};

// The same realistic menu as menu_bench: a few dozen top-level menus,
// sub-menus nesting to five levels, separators, toolbar functions, template
// switches, a few per cent hidden or masked out. Written in one transaction.
bool WriteDefinitions(const qddf::DatabaseSettings& settings, int count) {
  std::unique_ptr<qddf::Engine> engine;
  std::string text;
  if (qddf::Engine::Open(settings, engine, text) != qddf::kOk || engine->BeginWrite(text) != qddf::kOk) {
    std::fprintf(stderr, "engine_bench: %s\n", text.c_str());
    return false;
  }
  std::int32_t code = qddf::kOk;
  qddf::EngineStatement* insert = engine->Prepare(
      "INSERT INTO sysconf (type, progid, sortdesc, name, sysmask, iconfile, dllname, parentid, menutype, "
      "itempos, "
      "dllprocno, toolbar, defsetup, iconno, hidden) VALUES ('SM1', ?, ?, ?, ?, 'icon.ico', 'qdtx', ?, ?, ?, "
      "?, ?, "
      "?, 3, ?)",
      code, text);
  qddf::EngineStatement* tpl =
      engine->Prepare("INSERT INTO sysdef (type, code, value) VALUES ('TPL', ?, ?)", code, text);
  std::vector<Node> nodes;
  std::vector<int> menus;
  unsigned random = 12345;
  // A generator with a fixed seed, so both engines receive identical definitions. Unsigned
  // overflow wraps by definition, and the shift drops the low bits, which repeat soonest; results
  // run from 0 to 65535. Adding or moving a call changes all the definitions after it.
  const auto next = [&] { return random = random * 1103515245u + 12345u, (random >> 8) & 0xFFFF; };
  char id[16];
  char parent[16];
  for (int i = 0; i < count; ++i) {
    // The id follows from the index alone, so a parent's id can be recomputed below without a
    // lookup. The last of 50,000 is 350093, still six digits, so text order equals numeric order.
    std::snprintf(id, sizeof id, "%06d", 100 + i * 7);
    int type = 2;
    int level = 1;
    int parentNode = -1;
    if (i < kTopLevelMenus) {
      type = 1;
      std::snprintf(parent, sizeof parent, "1");
    } else {
      // Parents come from the menus already made, so a parent is written before its children and
      // no cycle can arise.
      parentNode = menus[next() % menus.size()];
      level = nodes[parentNode].level + 1;
      std::snprintf(parent, sizeof parent, "%06d", 100 + parentNode * 7);
      const unsigned kind = next() % 100;
      // Below the level limit, 12 per cent become menus and 8 per cent type 3. At level 5 a draw
      // of 7 fails the first test but passes the second, so there 20 per cent are type 3.
      if (kind < 12 && level < kDeepestLevel)
        type = 1;
      else if (kind < 20)
        type = 3;
    }
    const int position = parentNode < 0 ? i + 1 : ++nodes[parentNode].children;
    // One node is added per definition, so a node's index equals i; the parent id computed above
    // relies on this.
    nodes.push_back({level});
    if (type == 1) menus.push_back(i);
    const std::string name = (type == 1 ? "&Menu " : "&Item ") + std::to_string(i);
    // About 3 per cent of the entries that are not menus are dropped, half by mask and half by the
    // hidden flag. The mask's zero stands in seventh place, matching the system 7 that Load
    // selects.
    const bool dropped = type != 1 && i >= kTopLevelMenus && next() % 100 < 3;
    const bool masked = dropped && next() % 2 == 0;
    // Parameters count from 1 and must be bound in the order of the question marks; the id is
    // bound twice, for progid and sortdesc.
    int index = 0;
    insert->BindText(++index, id);
    insert->BindText(++index, id);
    insert->BindText(++index, name);
    insert->BindText(++index, masked ? "1111110" : "1111111");
    insert->BindText(++index, parent);
    insert->BindInt(++index, type);
    insert->BindInt(++index, position);
    insert->BindInt(++index, i % 400);
    insert->BindInt(++index, i % 50 == 0 ? 1 : 0);
    insert->BindInt(++index, i % 100 == 0 ? 1 : 0);
    insert->BindInt(++index, dropped && !masked ? 1 : 0);
    const bool added = insert->Step() == qddf::StepResult::kDone;
    insert->Reset();
    if (!added) {
      std::fprintf(stderr, "engine_bench: %s\n", engine->LastError().c_str());
      return false;
    }
    // One definition in a hundred gets a switch, and every fifth switch is 0: 7 and 507 are off,
    // while 107 to 407 are on. For 10,000 definitions that makes 100 switches, 20 of them off.
    if (i % 100 == 7) {
      tpl->BindText(1, id);
      tpl->BindInt(2, i % 500 == 7 ? 0 : 1);
      tpl->Step();
      tpl->Reset();
    }
  }
  return engine->Commit(text) == qddf::kOk;
}

struct Installation {
  QTemporaryDir folder;
  qddf::DatabaseSettings database;
  bool ok = false;
};

// Each pair of engine and size is made once and kept until the program ends. A failed one is kept
// as well, with ok false, so later calls report the failure without trying again.
Installation& InstallationOf(qddf::Driver driver, int count) {
  static std::map<std::pair<qddf::Driver, int>, std::unique_ptr<Installation>> all;
  auto& slot = all[{driver, count}];
  if (!slot) {
    slot = std::make_unique<Installation>();
    if (driver == qddf::Driver::kSqlite) {
      slot->database.file = slot->folder.filePath("korvalin.db").toStdString();
    } else {
      const std::string name = "bench_" + std::to_string(count);
      slot->database = Server().Database(name);
      if (!Server().ok() || !Server().CreateDatabase(name)) return *slot;
    }
    std::string text;
    slot->ok =
        qddf::CreateSchema(slot->database, text) == qddf::kOk && WriteDefinitions(slot->database, count);
    if (!slot->ok) std::fprintf(stderr, "engine_bench: %s\n", text.c_str());
    QDir().mkpath(slot->folder.filePath("data/system"));
  }
  return *slot;
}

// --- Results --------------------------------------------------------------------

struct Row {
  std::vector<double> seconds;
  std::vector<double> roundTrips;
};
std::map<std::pair<int, qddf::Driver>, Row>& Rows() {
  static std::map<std::pair<int, qddf::Driver>, Row> rows;
  return rows;
}

// Takes a copy, so the caller's rounds keep their order. With an even count it returns the upper
// of the two middle values; with no rounds it returns 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void Load(benchmark::State& state, qddf::Driver driver) {
  const int count = static_cast<int>(state.range(0));
  Installation& installation = InstallationOf(driver, count);
  if (!installation.ok) {
    state.SkipWithError("the benchmark database could not be made");
    return;
  }
  // What this thread opened for the previous row is closed before the settings name another
  // database.
  qddf::CloseThreadFiles();
  qddf::SetDatabaseSettings(installation.database);
  GV::CSYSTEM.SysDataPath = installation.folder.filePath("data").toStdString() + "/";
  GV::CSYSTEM.SysUserId = "bench";
  // Map references survive later insertions, so this one holds for all rounds. Repetitions of a
  // row add to the same vectors.
  Row& row = Rows()[{count, driver}];
  for (auto _ : state) {
    korv::Window frame(korv::WindowKind::Frame);
    frame.SetStatusZones({-1, 90, 52});
    frame.Open();
    // The counter is cumulative, so a load's cost is the difference. It is read outside the timed
    // stretch, as are the opening and closing of the frame.
    const std::uint64_t tripsBefore = qddf::ServerRoundTrips();
    const auto start = Clock::now();
    menu::MenuManager.OpenFiles();
    menu::MenuManager.SYSTEMSELECTED[0] = 7;
    menu::MenuManager.BuildMenus(frame, "SM1", 10, menu::MenuManager.SYSTEMSELECTED);
    frame.Display();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    row.seconds.push_back(seconds);
    row.roundTrips.push_back(static_cast<double>(qddf::ServerRoundTrips() - tripsBefore));
    frame.Close();
  }
  state.counters["items"] = static_cast<double>(menu::MenuManager.ITEMQ.Records());
  state.counters["round_trips"] = Median(row.roundTrips);
}

void SQLite(benchmark::State& state) { Load(state, qddf::Driver::kSqlite); }
void PostgreSQL(benchmark::State& state) { Load(state, qddf::Driver::kPostgresql); }

// Unset, non-numeric, zero and negative values all give nine rounds, an odd count with a true
// middle value.
int Iterations() {
  const char* text = std::getenv("BENCH_ITER");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 9;
}

}  // namespace

int main(int argc, char** argv) {
  korv::AdoptCurrentThread();
  menu::MenuManager.Construct();
  benchmark::Initialize(&argc, argv);
  for (const int count : {10000, 50000}) {
    // Side by side: each size on SQLite, then on the server.
    benchmark::RegisterBenchmark("SQLite", SQLite)
        ->Arg(count)
        ->UseManualTime()
        ->Iterations(Iterations())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PostgreSQL", PostgreSQL)
        ->Arg(count)
        ->UseManualTime()
        ->Iterations(Iterations())
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  // Must come before main returns, because the server is stopped only afterwards, when the statics
  // are destroyed.
  qddf::CloseThreadFiles();
  std::printf("\n%-12s %12s %16s %8s %22s\n", "definitions", "SQLite ms", "PostgreSQL ms", "ratio",
              "round trips per load");
  for (const int count : {10000, 50000}) {
    // A row that a filter left out is created empty here; its median is 0, and the ratio below is
    // then guarded against dividing by zero.
    const Row& lite = Rows()[{count, qddf::Driver::kSqlite}];
    const Row& server = Rows()[{count, qddf::Driver::kPostgresql}];
    const double a = Median(lite.seconds) * 1000;
    const double b = Median(server.seconds) * 1000;
    // The ratio is server time over SQLite time: 40 ms against 60 ms prints 1.50.
    std::printf("%-12d %12.1f %16.1f %8.2f %22.0f\n", count, a, b, a > 0 ? b / a : 0,
                Median(server.roundTrips));
  }
  benchmark::Shutdown();
  return 0;
}
