#include "platform/view/qt/view_resources.h"
#include "platform/runtime/runtime.h"
#include "view_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <thread>

namespace korv::qt {
namespace {

TEST(ViewResources, ANamedExtensionFallsBackToTheProgramsOwnFormat) {
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkpath("icons"));
  for (const char* name : {"icons/Korvalin.svg", "icons/customers.png", "white1.bmp"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::string before = ResourceFolder();
  SetResourceFolder(folder.path().toStdString());
  EXPECT_EQ(FindResourceFile("~Korvalin.ico", "icons"), folder.filePath("icons/Korvalin.svg"));
  EXPECT_EQ(FindResourceFile("~customers", "icons"), folder.filePath("icons/customers.png"));
  EXPECT_EQ(FindResourceFile("~white1.bmp", QString()), folder.filePath("white1.bmp"));
  EXPECT_EQ(FindResourceFile("~missing.ico", "icons"), QString());
  SetResourceFolder(before);
}

// The program's icon is drawn off the GUI thread: at each size a window sends
// it to the desktop in when it is scalable, once at its own size when it is a
// bitmap, not at all when it is missing, where the icon made of it is the
// generic one.
TEST(ViewResources, TheProgramsIconIsDrawnOnAnotherThreadAtTheWindowIconSizes) {
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkpath("icons"));
  ASSERT_TRUE(
      QFile::copy(KORV_SOURCE_DIR "/resources/icons/Korvalin.svg", folder.filePath("icons/Korvalin.svg")));
  QImage bitmap(20, 10, QImage::Format_ARGB32);
  bitmap.fill(Qt::red);
  ASSERT_TRUE(bitmap.save(folder.filePath("icons/customers.png")));
  const std::string before = ResourceFolder();
  SetResourceFolder(folder.path().toStdString());

  QList<QImage> scalable, fixed, missing;
  std::thread drawer([&] {
    scalable = DrawIconImages("~Korvalin.svg");
    fixed = DrawIconImages("~customers");
    missing = DrawIconImages("~missing.svg");
  });
  drawer.join();
  SetResourceFolder(before);

  QList<QSize> sizes;
  for (const QImage& image : scalable) sizes.append(image.size());
  EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
  ASSERT_EQ(fixed.size(), 1);
  EXPECT_EQ(fixed.front().size(), QSize(20, 10));
  EXPECT_TRUE(missing.isEmpty());

  EXPECT_EQ(IconFromImages(scalable).availableSizes(), sizes);
  EXPECT_FALSE(IconFromImages(missing).isNull()) << "a window still shows an icon";
}

}  // namespace
}  // namespace korv::qt
