// The application-wide values shared by the frame, the toolbars and the
// modules, and the module's lifecycle exports.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "modules/qddf/gv.h"
#include "modules/qddf/qddf.h"
#include "platform/runtime/thread.h"

namespace {

constexpr std::chrono::seconds kDeadline{10};

TEST(GlobalValues, AToolbarThreadReadsTheUserWhileTheFrameMovesTheDate) {
  // The frame's tick sets the business date and the caption's company name
  // on one thread while a toolbar thread reads the user id and the date.
  // Every read must see a whole value; ThreadSanitizer checks there is no
  // data race.
  GV::CSYSTEM.SysUserId = "ANNA";
  const korv::Date start = korv::MakeDate(2024, 1, 1);
  GV::CSYSTEM.SysDate = start;
  // Set before either thread runs, so the reader never sees the empty name of
  // a frame thread that has not started yet.
  GV::CSYSTEM.SysCompanyName = "Korvalin Demo GmbH";
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};

  const korv::ThreadNumber frame = korv::StartThread(
      [&] {
        for (int day = 0; day < 2000; ++day) {
          GV::CSYSTEM.SysDate = start + std::chrono::days(day % 10);
          GV::CSYSTEM.SysCompanyName = day % 2 == 0 ? "Korvalin Demo GmbH" : "Second Company Ltd";
        }
        done = true;
      },
      0);
  const korv::ThreadNumber toolbar = korv::StartThread(
      [&] {
        while (!done) {
          const korv::Date date = GV::CSYSTEM.SysDate;
          const std::string company = GV::CSYSTEM.SysCompanyName.str();
          if (GV::CSYSTEM.SysUserId.get() != "ANNA" || date < start || date > start + std::chrono::days(9) ||
              (company != "Korvalin Demo GmbH" && company != "Second Company Ltd")) {
            ++torn;
          }
        }
      },
      0);
  ASSERT_NE(frame, 0);
  ASSERT_NE(toolbar, 0);
  ASSERT_TRUE(korv::WaitForThreadEnd(frame, kDeadline));
  ASSERT_TRUE(korv::WaitForThreadEnd(toolbar, kDeadline));
  EXPECT_EQ(torn, 0);
  GV::CSYSTEM.SysUserId.clear();
  GV::CSYSTEM.SysCompanyName.clear();
}

TEST(GlobalValues, TextsKeepTheirFieldWidths) {
  GV::CURRENCY = GV::CSYSTEM.SysCurrency;
  GV::CSYSTEM.SysCurrency = "EURO";
  EXPECT_EQ(GV::CSYSTEM.SysCurrency, "EUR");
  GV::CURRENCY = GV::CSYSTEM.SysCurrency;
  EXPECT_EQ(GV::CURRENCY.get().view(), "EUR ");
  GV::CSYSTEM.SysCurrency.clear();
  GV::CURRENCY.clear();
}

TEST(Lifecycle, InitAndKillAreJournalledOneLineEach) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string journal = folder.filePath("journal.jsonl").toStdString();
  ASSERT_EQ(setenv("KORVALIN_JOURNAL", journal.c_str(), 1), 0);
  QDDF_INIT(nullptr, nullptr);
  QDDF("1", "", 7);
  QDDF_KILL();
  unsetenv("KORVALIN_JOURNAL");

  std::ifstream in(journal);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  const std::string thread = std::to_string(korv::CurrentThreadNumber());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"({"module":"QDDF","step":"INIT","thread":)" + thread + "}",
                       R"({"module":"QDDF","procedure":7,"first":"1","second":"","thread":)" + thread + "}",
                       R"({"module":"QDDF","step":"KILL","thread":)" + thread + "}",
                   }));
}

}  // namespace
