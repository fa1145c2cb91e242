#include "platform/core/record_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/fixed_text.h"
#include "platform/core/packed_decimal.h"
#include "platform/core/queue.h"

namespace korv {
namespace {

// A visit record as another module writes it: every numeric field sits at
// an odd or otherwise unaligned offset.
#pragma pack(push, 1)
struct VisitRecord {
  FixedText<3> branch;        // bytes 0..2
  std::int16_t desk;          // bytes 3..4
  FixedText<5> customer;      // bytes 5..9
  std::int32_t visits;        // bytes 10..13
  PackedDecimal<5, 2> spent;  // bytes 14..18
  FixedText<1> status;        // byte 19
  std::int32_t minutes;       // bytes 20..23
};
#pragma pack(pop)
KORV_CHECK_SIZE(VisitRecord, 24);
KORV_CHECK_FIELD(VisitRecord, branch, 0, 3);
KORV_CHECK_FIELD(VisitRecord, desk, 3, 2);
KORV_CHECK_FIELD(VisitRecord, customer, 5, 5);
KORV_CHECK_FIELD(VisitRecord, visits, 10, 4);
KORV_CHECK_FIELD(VisitRecord, spent, 14, 5);
KORV_CHECK_FIELD(VisitRecord, status, 19, 1);
KORV_CHECK_FIELD(VisitRecord, minutes, 20, 4);

template <typename Number>
Number NumberAt(const std::array<char, sizeof(VisitRecord)>& bytes, std::size_t offset) {
  Number number;
  std::memcpy(&number, bytes.data() + offset, sizeof number);
  return number;
}

TEST(RecordLayout, FieldsLandOnTheirBytes) {
  VisitRecord record{};
  record.branch = "N7";
  record.desk = -2;
  record.customer = "Aalto-Berg";
  record.visits = 70000;
  record.spent = PackedDecimal<5, 2>::FromText("-1234.5").value;
  record.status = "A";
  record.minutes = 123456;

  std::array<char, sizeof(VisitRecord)> bytes{};
  std::memcpy(bytes.data(), &record, sizeof record);
  const std::string_view all(bytes.data(), bytes.size());
  EXPECT_EQ(all.substr(0, 3), "N7 ");
  EXPECT_EQ(NumberAt<std::int16_t>(bytes, 3), -2);
  EXPECT_EQ(all.substr(5, 5), "Aalto");
  EXPECT_EQ(NumberAt<std::int32_t>(bytes, 10), 70000);
  EXPECT_EQ(all.substr(14, 5), std::string_view("\x00\x01\x23\x45\x0D", 5));
  EXPECT_EQ(all.substr(19, 1), "A");
  EXPECT_EQ(NumberAt<std::int32_t>(bytes, 20), 123456);

  VisitRecord copy;
  std::memcpy(&copy, bytes.data(), sizeof copy);
  EXPECT_EQ(copy.customer, "Aalto");
  EXPECT_EQ(copy.spent.ToText().value, "-1234.50");
  EXPECT_EQ(copy.minutes, 123456);
}

TEST(RecordLayout, PackedRowsSortByNumericFieldsReadByValue) {
  // Unaligned numeric fields are projected by value, not by member pointer.
  const auto visits = [](const VisitRecord& r) -> std::int32_t { return r.visits; };
  Queue<VisitRecord> rows;
  for (const std::int32_t count : {30, 10, 20, 10}) {
    VisitRecord record{};
    record.visits = count;
    record.minutes = static_cast<std::int32_t>(rows.Records()) + 1;
    rows.Add(record, visits);
  }
  std::vector<std::int32_t> order;
  for (const VisitRecord& r : rows) {
    order.push_back(r.minutes);
  }
  EXPECT_THAT(order, testing::ElementsAre(2, 4, 3, 1));
  EXPECT_EQ(rows.FindSorted(visits, 20), 3u);
  EXPECT_EQ(rows.Find(&VisitRecord::customer, ""), 1u)
      << "text fields are bytes and may be projected by member pointer";
}

}  // namespace
}  // namespace korv
