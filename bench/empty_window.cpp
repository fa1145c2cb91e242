// The least a Qt Widgets program does before its first window is on the
// screen: the start-up benchmark's yardstick.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Empty"));
  window.resize(360, 168);
  window.show();
  return application.exec();
}
