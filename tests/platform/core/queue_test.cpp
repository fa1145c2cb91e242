#include "platform/core/queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/fixed_text.h"

namespace korv {
namespace {

using testing::ElementsAre;

struct Contact {
  FixedText<8> city;
  int priority = 0;
  int id = 0;  // insertion order, to see what a stable operation kept
};

std::vector<int> IdsOf(const Queue<Contact>& queue) {
  std::vector<int> ids;
  for (const Contact& contact : queue) {
    ids.push_back(contact.id);
  }
  return ids;
}

TEST(Queue, PositionsCountFromOne) {
  Queue<Contact> queue;
  EXPECT_EQ(queue.Add({"Oslo", 1, 1}), 1u);
  EXPECT_EQ(queue.Add({"Lima", 2, 2}), 2u);
  EXPECT_EQ(queue.Add({"Rome", 3, 3}), 3u);
  ASSERT_EQ(queue.Records(), 3u);
  EXPECT_EQ(queue.Get(1).city, "Oslo");
  EXPECT_EQ(queue.Get(3).city, "Rome");

  queue.Put(2, {"Kiev", 9, 4});
  EXPECT_THAT(IdsOf(queue), ElementsAre(1, 4, 3));

  queue.Delete(1);
  EXPECT_THAT(IdsOf(queue), ElementsAre(4, 3));
  EXPECT_EQ(queue.Get(1).city, "Kiev");

  queue.Get(2).priority = 7;
  EXPECT_EQ(std::as_const(queue).Get(2).priority, 7);

  queue.Free();
  EXPECT_EQ(queue.Records(), 0u);
  EXPECT_EQ(queue.begin(), queue.end());
}

TEST(QueueDeathTest, PositionOutsideTheRowsStopsTheProgram) {
  Queue<Contact> queue;
  queue.Add({"Oslo", 1, 1});
  queue.Add({"Lima", 2, 2});
  for (const std::size_t pos : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(pos);
    EXPECT_DEATH(queue.Get(pos), "position .* outside the rows 1..2");
    EXPECT_DEATH(queue.Put(pos, {}), "outside the rows");
    EXPECT_DEATH(queue.Delete(pos), "outside the rows");
  }
}

TEST(Queue, KeyedAddKeepsEqualKeysInInsertionOrder) {
  Queue<Contact> queue;
  const int priorities[] = {3, 1, 2, 1, 3, 2, 1};
  const std::size_t expectedPositions[] = {1, 1, 2, 2, 5, 4, 3};
  for (int i = 0; i < 7; ++i) {
    const std::size_t pos = queue.Add({"", priorities[i], i + 1}, &Contact::priority);
    EXPECT_EQ(pos, expectedPositions[i]) << "row " << i + 1;
  }
  EXPECT_THAT(IdsOf(queue), ElementsAre(2, 4, 7, 3, 6, 1, 5));
}

TEST(Queue, KeyedAddAcceptsACallable) {
  Queue<Contact> queue;
  const auto cityUpper = [](const Contact& c) { return c.city.upper(); };
  queue.Add({"rome", 0, 1}, cityUpper);
  queue.Add({"Lima", 0, 2}, cityUpper);
  queue.Add({"ROME", 0, 3}, cityUpper);
  queue.Add({"oslo", 0, 4}, cityUpper);
  EXPECT_THAT(IdsOf(queue), ElementsAre(2, 4, 1, 3));
}

TEST(Queue, SortByTwoKeysIsStable) {
  Queue<Contact> queue;
  // Some Rome rows have a lower priority than some Lima rows, so the second
  // key must only decide between rows of the same city.
  queue.Add({"Rome", 2, 1});
  queue.Add({"Lima", 1, 2});
  queue.Add({"Rome", 0, 3});
  queue.Add({"Lima", 1, 4});
  queue.Add({"Rome", 2, 5});
  queue.Add({"Lima", 0, 6});
  queue.Add({"Rome", 0, 7});

  Queue<Contact> byBoth = queue;
  byBoth.Sort(&Contact::city, &Contact::priority);
  EXPECT_THAT(IdsOf(byBoth), ElementsAre(6, 2, 4, 3, 7, 1, 5));

  // Stable sorts by the second key and then the first give the same order.
  Queue<Contact> inTwoSteps = queue;
  inTwoSteps.Sort(&Contact::priority);
  EXPECT_THAT(IdsOf(inTwoSteps), ElementsAre(3, 6, 7, 2, 4, 1, 5));
  inTwoSteps.Sort([](const Contact& c) { return c.city.str(); });
  EXPECT_EQ(IdsOf(inTwoSteps), IdsOf(byBoth));

  EXPECT_THAT(IdsOf(queue), ElementsAre(1, 2, 3, 4, 5, 6, 7))
      << "a copy is independent of the queue it came from";
}

// A row of a kilobyte and more, which Sort moves into place only once; its
// tail says which row it came with.
struct LargeContact {
  FixedText<8> city;
  int priority = 0;
  int id = 0;
  char tail[1024] = {};
};

template <typename Row>
void ExpectStableSortOfManyRows() {
  // Small ranges are sorted by insertion, which is stable anyway; only a
  // queue of some size shows whether the sort as a whole is.
  constexpr int kRows = 200;
  constexpr int kDistinctKeys = 3;
  Queue<Row> queue;
  for (int id = 1; id <= kRows; ++id) {
    Row row;
    row.priority = (id * 7) % kDistinctKeys;
    row.id = id;
    if constexpr (requires { row.tail; }) {
      row.tail[sizeof row.tail - 1] = static_cast<char>(id);
    }
    queue.Add(row);
  }
  queue.Sort(&Row::priority);
  ASSERT_EQ(queue.Records(), static_cast<std::size_t>(kRows));
  for (std::size_t pos = 2; pos <= queue.Records(); ++pos) {
    const Row& before = queue.Get(pos - 1);
    const Row& after = queue.Get(pos);
    ASSERT_LE(before.priority, after.priority) << "at " << pos;
    if (before.priority == after.priority) {
      ASSERT_LT(before.id, after.id) << "at " << pos;
    }
  }
  // Every row is there once, whole.
  std::vector<bool> seen(kRows + 1);
  for (const Row& row : queue) {
    ASSERT_FALSE(seen[row.id]) << row.id;
    seen[row.id] = true;
    if constexpr (requires { row.tail; }) {
      ASSERT_EQ(row.tail[sizeof row.tail - 1], static_cast<char>(row.id)) << row.id;
    }
  }
}

TEST(Queue, SortStaysStableOnALargeQueue) {
  ExpectStableSortOfManyRows<Contact>();
  ExpectStableSortOfManyRows<LargeContact>();
}

TEST(Queue, FindStartsAtTheGivenPosition) {
  Queue<Contact> queue;
  for (const char* city : {"Oslo", "Lima", "Oslo", "Rome", "Oslo"}) {
    queue.Add({city, 0, 0});
  }
  std::vector<std::size_t> found;
  for (std::size_t pos = queue.Find(&Contact::city, "Oslo"); pos != kNoPosition;
       pos = queue.Find(&Contact::city, "Oslo", pos + 1)) {
    found.push_back(pos);
  }
  EXPECT_THAT(found, ElementsAre(1, 3, 5));

  EXPECT_EQ(queue.Find(&Contact::city, "Oslo", 4), 5u);
  EXPECT_EQ(queue.Find(&Contact::city, "Rome", 5), kNoPosition);
  EXPECT_EQ(queue.Find(&Contact::city, "Oslo", 99), kNoPosition);
  EXPECT_EQ(queue.Find(&Contact::city, "Oslo", 0), 1u);
  // The field's own comparison decides: trailing blanks do not matter, a
  // leading blank does.
  EXPECT_EQ(queue.Find(&Contact::city, "Lima    "), 2u);
  EXPECT_EQ(queue.Find(&Contact::city, " Lima"), kNoPosition);
  EXPECT_EQ(queue.Find([](const Contact& c) { return c.city.upper(); }, std::string("ROME")), 4u);
}

TEST(Queue, FindSortedReturnsTheFirstOfEqualKeys) {
  // Runs of different lengths, so the binary search meets duplicates at
  // every depth.
  Queue<Contact> queue;
  const int runLengths[] = {1, 3, 2, 5, 1, 4};
  int id = 0;
  for (int priority = 0; priority < 6; ++priority) {
    for (int i = 0; i < runLengths[priority]; ++i) {
      queue.Add({"", priority * 2, ++id});
    }
  }
  // Odd priorities and those past both ends are absent.
  for (int priority = -1; priority <= 12; ++priority) {
    SCOPED_TRACE(priority);
    EXPECT_EQ(queue.FindSorted(&Contact::priority, priority), queue.Find(&Contact::priority, priority));
  }
  EXPECT_EQ(Queue<Contact>().FindSorted(&Contact::priority, 0), kNoPosition);
}

TEST(Queue, FindSortedComparesFieldsByTheirOwnRules) {
  Queue<Contact> queue;
  for (const char* city : {"Lima", "Oslo", "Oslo", "Rome"}) {
    queue.Add({city, 0, 0}, &Contact::city);
  }
  EXPECT_EQ(queue.FindSorted(&Contact::city, "Oslo"), 2u);
  EXPECT_EQ(queue.FindSorted(&Contact::city, "Oslo  "), 2u);
  EXPECT_EQ(queue.FindSorted(&Contact::city, "Osl"), kNoPosition);
  EXPECT_EQ(queue.FindSorted(&Contact::city, "Zurich"), kNoPosition);
}

}  // namespace
}  // namespace korv
