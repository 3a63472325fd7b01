// One QApplication for the whole widget test binary (offscreen unless told otherwise).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/qt_translations.h"

namespace {

class TQtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) fApp = new QApplication(argc, argv);
    LoadQtTranslations(*QCoreApplication::instance());  // as the program does
  }
  // The application lives as long as the process: web views of other tests may still hold
  // on to it at exit.

 private:
  QApplication* fApp = nullptr;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

}  // namespace

// Our own main (the linker then leaves gtest_main's out): the application and the web engine's
// threads live until the process ends, and a normal exit could wait on them after the results
// were printed; leave at once with the result instead.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
