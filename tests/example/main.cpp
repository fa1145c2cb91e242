// The runtime example program: the platform's windows as a user sees them.
#include "example_windows.h"

#include "platform/view/qt/application.h"

int main(int argc, char** argv) {
  return korv::RunApplication(argc, argv, [] { return korv::example::RunExample(); });
}
