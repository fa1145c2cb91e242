/*
 * Checks that RemoveAcceleratorMarks drops single ampersands, keeps one of each doubled pair and
 * trims trailing blanks: in "&&&Exit" the first two give one ampersand and the third is a mark.
 */
#include "menu/accelerator_marks.h"

#include <gtest/gtest.h>

namespace menu {
namespace {

TEST(AcceleratorMarks, AreTakenOutAsTheMenuTreeShowsTheText) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"&File", "File"},
      {"Save &As", "Save As"},
      {"Fish && Chips", "Fish & Chips"},
      {"Setup&", "Setup"},
      {"&&&Exit", "&Exit"},
      {"A&&", "A&"},
      {"&&&&", "&&"},
      {"&x&", "x"},
      {"Plain text", "Plain text"},
      {"&Datei   ", "Datei"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveAcceleratorMarks(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace menu
