// One QApplication on Qt's offscreen platform with two screens side by side: "Left"
// (800 x 600, primary) and "Right" (1024 x 768).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A global gtest environment that builds the process's single QApplication before any test runs.
// It first points Qt's offscreen platform at a JSON file describing the screens.
class TTwoScreensEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id in the name keeps test processes running in parallel from sharing one
    // configuration file.
    const std::string config =
        std::string(TAVRO_BUILD_DIR) + "/two_screens_" + std::to_string(::getpid()) + ".json";
    std::ofstream(config) << R"({"screens": [
      {"name": "Left", "x": 0, "y": 0, "width": 800, "height": 600,
       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "Right", "x": 800, "y": 0, "width": 1024, "height": 768,
       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    // Must be set before the QApplication is constructed, because the platform is chosen then; the
    // last argument 1 replaces any value already set.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    // Static, because QApplication keeps using argc and argv after construction, so they must
    // outlive SetUp.
    static int argc = 1;
    static char name[] = "test_ui_screens";
    static char* argv[] = {name, nullptr};
    fApp = new QApplication(argc, argv);
    // The file is removed once the application has been built.
    std::remove(config.c_str());
  }

 private:
  QApplication* fApp = nullptr;
};

// Registered during static initialisation, so gtest owns the environment and runs SetUp before the
// first test.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new TTwoScreensEnvironment);

}  // namespace
