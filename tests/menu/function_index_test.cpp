// The function index behind the command palette: what it lists, how a query
// finds entries (translated and original names, the menu path, the module
// and procedure, accents, word order, dropped letters) and how the user's
// own use orders equally good matches.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <set>
#include <string>
#include <vector>

#include "menu/function_index.h"
#include "menu/function_usage.h"
#include "menu/search_text.h"
#include "platform/runtime/registry.h"

namespace menu {
namespace {

struct Row {
  std::string itemNo;
  std::string parent;
  std::string name;            // shown, maybe translated
  std::string definitionName;  // empty: the same as `name`
  std::uint8_t type = kMenuTypeItem;
  std::string module = "qdtx";
  std::int32_t procedure = 0;
  std::int32_t control = -1;  // -1: a control of its own; 0: none was made
};

// A small sales desk menu, partly in German, with entries the user cannot
// choose: switched off (no control), a separator, a cut item.
std::vector<Row> SalesDesk() {
  return {
      {"020000", "1", "&Berichte", "&Reports", kMenuTypeMenu, ""},
      {"020100", "020000", "&Verkäufe", "&Sales", kMenuTypeMenu, ""},
      {"020110", "020100", "Nach &Region", "By &Region", kMenuTypeItem, "qdr1", 12},
      {"020120", "020100", "Nach &Kunde", "By &Customer", kMenuTypeItem, "qdr1", 13},
      {"020130", "020100", "Offene Posten", "Open Items", kMenuTypeItem, "qdr1", 14, 0},
      {"020140", "020100", "", "", kMenuTypeSeparator, ""},
      {"003000", "1", "&Maintenance", "", kMenuTypeMenu, ""},
      {"003100", "003000", "&Customer List", "", kMenuTypeItem, "qdtx", 12},
      {"003110", "003000", "Customer &Groups", "", kMenuTypeItem, "qdtx", 120},
      {"003120", "003000", "Price Lists...", "", kMenuTypeItem, "qdtx", 1, 999},
      {"003130", "003000", "Cu&t", "", kMenuTypeCut, ""},
      {"005600", "", "Währungen", "Currencies", kMenuTypeItem, "qdtx2", 7},
  };
}

ItemQueue ItemsOf(const std::vector<Row>& rows) {
  ItemQueue items;
  korv::ControlNumber next = 100;
  for (const Row& row : rows) {
    ItemRow item;
    item.ITEMNO = row.itemNo;
    item.UPPERLEVELMENUID = row.parent;
    item.MENUNAME = row.name;
    item.MENUNAMEDEF = row.definitionName.empty() ? row.name : row.definitionName;
    item.MENUTYPE = row.type;
    item.DLLNAME = row.module;
    item.DLLPROCNO = row.procedure;
    item.ITEMFEQ = row.control < 0 ? next++ : row.control;
    items.Add(item, [](const ItemRow& r) { return r.ITEMNO; });
  }
  return items;
}

FunctionIndex IndexOf(const std::vector<Row>& rows, const FunctionIndex::Choosable& choosable = {}) {
  ToolbarQueue toolbarList;
  ToolbarRow tool;
  tool.PROGID = "003100";
  tool.ICONNAME = "~contacts.svg";
  toolbarList.Add(tool);
  return FunctionIndex::Build(ItemsOf(rows), toolbarList, choosable);
}

std::vector<std::string> Found(const FunctionIndex& index, std::string_view query,
                               const UsageWeights& usage = {}) {
  std::vector<std::string> found;
  for (const FunctionMatch& match : index.Find(query, usage, 50).matches)
    found.push_back(index.Entry(match.entry).itemNo);
  return found;
}

TEST(SearchText, FoldsCaseAccentsAndPunctuation) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"Verkäufe", "verkaufe"},
      {"STRASSE Straße", "strasse strasse"},
      {"Øresund Œuvre", "oresund oeuvre"},
      {"Sales-by--Region...", "sales by region"},
      {"Reports \u203A Sales", "reports sales"},
      {"  Ünïcödé  ", "unicode"},
      {"Łódź", "lodz"},
      {"Счёт", "счет"},
      {"qdtx 12", "qdtx 12"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldForSearch(c.text), c.folded) << c.text;
}

TEST(FunctionIndex, ListsOnlyMenuItemsTheFrameMade) {
  // 020130 has no control (switched off); 003120's control is gone from the frame.
  const FunctionIndex index =
      IndexOf(SalesDesk(), [](korv::ControlNumber control) { return control != 999; });
  std::set<std::string> listed;
  for (std::size_t i = 0; i < index.Size(); ++i) listed.insert(index.Entry(i).itemNo);
  EXPECT_EQ(listed, (std::set<std::string>{"020110", "020120", "003100", "003110", "005600"}));
  EXPECT_EQ(Found(index, "Offene Posten"), std::vector<std::string>{});
  EXPECT_EQ(Found(index, "Price"), std::vector<std::string>{});
}

TEST(FunctionIndex, EntryCarriesPathAcceleratorIconAndProcedure) {
  const FunctionIndex index = IndexOf(SalesDesk());
  const std::optional<FunctionEntry> region = index.FindItem("020110");
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->text, "Nach Region");
  EXPECT_EQ(region->definitionName, "By Region");
  EXPECT_EQ(region->path, "Berichte \u203A Verkäufe");
  EXPECT_EQ(region->accelerator, "Alt+B, V, R");
  EXPECT_EQ(region->module, "qdr1");
  EXPECT_EQ(region->procedure, 12);
  EXPECT_FALSE(region->toolbarFunction);

  const std::optional<FunctionEntry> customers = index.FindItem("003100");
  ASSERT_TRUE(customers.has_value());
  EXPECT_EQ(customers->icon, "~contacts.svg");
  EXPECT_TRUE(customers->toolbarFunction);
  // An entry without a parent sits on the menu bar; without a mark it has no keys.
  const std::optional<FunctionEntry> currencies = index.FindItem("005600");
  ASSERT_TRUE(currencies.has_value());
  EXPECT_EQ(currencies->path, "");
  EXPECT_EQ(currencies->accelerator, "");
}

TEST(FunctionIndex, QueriesFindEntriesByEveryTextTheyHave) {
  const FunctionIndex index = IndexOf(SalesDesk());
  const struct {
    const char* query;
    const char* first;  // the best match
    std::int32_t quality;
  } cases[] = {
      {"nach region", "020110", kQualityWhole},               // translated text
      {"by region", "020110", kQualityWhole},                 // the definition's own name
      {"BY REGION", "020110", kQualityWhole},                 // case
      {"verkaufe region", "020110", kQualityWords},           // path and text, accent left off
      {"region verkäufe berichte", "020110", kQualityWords},  // any order
      {"reports sales region", "020110", kQualityWords},      // the path by the definitions' own names
      {"qdr1 12", "020110", kQualityWhole},                   // module and procedure
      {"qdtx 12", "003100", kQualityWhole},
      {"cstmr lst", "003100", kQualityLettersInOrder},  // dropped letters
      {"custmer grps", "003110", kQualityLettersInOrder},
      {"wahrungen", "005600", kQualityWhole},
      {"currencies", "005600", kQualityWhole},
      {"region", "020110", kQualityPhraseInText},
      {"customer l", "003100", kQualityPhraseStartsText},
  };
  for (const auto& c : cases) {
    const SearchResult result = index.Find(c.query, {}, 10);
    ASSERT_FALSE(result.matches.empty()) << c.query;
    EXPECT_EQ(index.Entry(result.matches.front().entry).itemNo, c.first) << c.query;
    EXPECT_EQ(result.matches.front().quality, c.quality) << c.query;
  }
}

TEST(FunctionIndex, EveryWordMustBeFound) {
  const FunctionIndex index = IndexOf(SalesDesk());
  EXPECT_EQ(Found(index, "customer invoices"), std::vector<std::string>{});
  EXPECT_EQ(Found(index, "xyz"), std::vector<std::string>{});
  // Two letters are taken as typed, never by their letters in order.
  EXPECT_EQ(Found(index, "cl"), std::vector<std::string>{});
  // A letter out of order is not a dropped letter.
  EXPECT_EQ(Found(index, "cutsomer"), std::vector<std::string>{});
  // "qdtx 12" also finds procedure 120, after the exact one.
  EXPECT_EQ(Found(index, "qdtx 12"), (std::vector<std::string>{"003100", "003110"}));
}

TEST(FunctionIndex, BetterMatchesComeFirst) {
  const FunctionIndex index = IndexOf(SalesDesk());
  // The text begins with it, then the definition's name has it.
  EXPECT_EQ(Found(index, "customer"), (std::vector<std::string>{"003100", "003110", "020120"}));
  const SearchResult all = index.Find("", {}, 2);
  EXPECT_EQ(all.total, 6u);
  EXPECT_EQ(all.matches.size(), 2u);
}

TEST(FunctionIndex, UseOrdersEquallyGoodMatches) {
  const FunctionIndex index = IndexOf(SalesDesk());
  // "nach" is in both German texts alike; the shorter text comes first.
  EXPECT_EQ(Found(index, "nach"), (std::vector<std::string>{"020120", "020110"}));
  FunctionUsage usage;
  constexpr std::int64_t kDay = 86400;
  usage.Chose("020110", 100 * kDay);
  EXPECT_EQ(Found(index, "nach", usage.Weights(100 * kDay)), (std::vector<std::string>{"020110", "020120"}));
  // Chosen more often, but long ago: the recent choice wins.
  usage.Chose("020120", 10 * kDay);
  usage.Chose("020120", 10 * kDay);
  EXPECT_EQ(Found(index, "nach", usage.Weights(100 * kDay)), (std::vector<std::string>{"020110", "020120"}));
  // Chosen more often lately: that one wins.
  usage.Chose("020120", 100 * kDay);
  EXPECT_EQ(Found(index, "nach", usage.Weights(100 * kDay)), (std::vector<std::string>{"020120", "020110"}));
  // Use never lifts a worse match over a better one.
  EXPECT_EQ(Found(index, "nach kunde", usage.Weights(100 * kDay)).front(), "020120");
  EXPECT_EQ(Found(index, "nach region", usage.Weights(100 * kDay)).front(), "020110");
}

TEST(FunctionUsage, CapHoldsAndOldChoicesFade) {
  FunctionUsage usage;
  constexpr std::int64_t kDay = 86400;
  for (std::size_t i = 0; i < kUsageCap + 20; ++i) usage.Chose("F" + std::to_string(i), kDay * 1000);
  usage.Chose("F0", kDay * 1000);
  EXPECT_EQ(usage.Uses().size(), kUsageCap);
  EXPECT_EQ(usage.Uses().front().itemNo, "F0");  // the strongest is kept
  // After half a year without choices, one choice has faded; two have not yet.
  const UsageWeights later = usage.Weights(kDay * (1000 + 120));
  EXPECT_EQ(later.count("F5"), 1u);
  EXPECT_GT(later.at("F0"), later.at("F5"));
  const UsageWeights muchLater = usage.Weights(kDay * (1000 + 400));
  EXPECT_TRUE(muchLater.empty());
  // A choice after that drops what has faded away.
  usage.Chose("new", kDay * (1000 + 400));
  EXPECT_EQ(usage.Uses().size(), 1u);
}

TEST(FunctionUsage, KeptPerUserAsOneValue) {
  QTemporaryDir folder;
  korv::Registry::SetRootForTesting(folder.path().toStdString());
  ASSERT_TRUE(RecordFunctionChoice("anna", "003100", 1000));
  ASSERT_TRUE(RecordFunctionChoice("anna", "003100", 2000));
  ASSERT_TRUE(RecordFunctionChoice("bert", "020110", 2000));
  const FunctionUsage anna = FunctionUsage::Load("anna");
  ASSERT_EQ(anna.Uses().size(), 1u);
  EXPECT_EQ(anna.Uses()[0].itemNo, "003100");
  EXPECT_NEAR(anna.Uses()[0].count, 2.0, 0.01);
  EXPECT_EQ(FunctionUsage::Load("bert").Uses()[0].itemNo, "020110");
  EXPECT_TRUE(korv::Registry::Get(FunctionUsageKey("anna"), kFunctionUsageValue).has_value());
  // Ids that would name another key are refused; damaged lists read as far as they are whole.
  EXPECT_FALSE(RecordFunctionChoice("..\\bert", "003100", 1));
  EXPECT_EQ(FunctionUsage::Parse("a,1,5;broken;b,x,1;c,2,7;a,3,9").Uses().size(), 2u);
}

}  // namespace
}  // namespace menu
