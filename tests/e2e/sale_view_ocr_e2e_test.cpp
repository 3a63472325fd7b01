// The sale view as a customer sees it: the real display on a virtual X server, a data-mode
// document from tavro-send, and OCR (Czech) of a screenshot finds the total to pay and the
// change written the Czech way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"
#include "infra/secure/secured_text.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using namespace display_e2e;

bool HaveTools() {
  return RunCommand(
             "command -v Xvfb >/dev/null && command -v import >/dev/null && "
             "tesseract --list-langs 2>&1 | grep -qx ces && echo ok") == "ok\n";
}

// OCR reads the no-break spaces as blanks, sometimes none: compare without them.
std::string Squeezed(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') continue;
    if (static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
        static_cast<unsigned char>(s[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

TEST(SaleViewOcr, TotalAndChangeAreReadFromTheScreen) {
  ASSERT_TRUE(HaveTools()) << "Xvfb, ImageMagick or tesseract (ces) missing: scripts/install-deps";
  TXvfb x;
  ASSERT_FALSE(x.Display.empty()) << "Xvfb did not start";
  TDisplayProcess proc;
  proc.SetXDisplay(x.Display);
  const uint16_t port = FreeUdpPort();
  proc.WriteSettings("[Settings]\r\nServerMode=udp\r\nServerPort=" + std::to_string(port) +
                     "\r\nSecuredHash=" + SecuredTextEncode("123-456") +
                     "\r\nSaleView=rich\r\n[General]\r\nLogToFileLevel=9\r\n");
  ASSERT_TRUE(proc.StartAndWaitReady(
      {"-formpos=0,0,1024,768", "-discport=" + std::to_string(FreeUdpPort())}, 30s))
      << proc.LogText();
  const std::string send = std::string(TAVRO_BUILD_DIR) +
                           "/tavro-send doc 127.0.0.1:" + std::to_string(port) +
                           " --code 123-456 --line Celkem --line 1234,50"
                           " --sale-item 'Rohlík;3;2.5;7.5;plu;1'"
                           " --sale-item 'Televizor;1;1227;1227;plu;2'"
                           " --sale-item 'Hotově;;;1500;pay;3'"
                           " --receipt bonsumaex=1234.5 --receipt paysuma=1500"
                           " --receipt overpay=265.5 --vat '21;1020.25;214.25'";
  int status = -1;
  const std::string out = RunCommand(send + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;

  const auto shot = std::filesystem::temp_directory_path() /
                    ("tavro_sale_ocr_" + std::to_string(getpid()) + ".png");
  std::string text;
  // The paint follows the datagram within a tick; OCR a few times in case it was early.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(500ms);
    RunCommand("DISPLAY=" + x.Display + " import -window root " + shot.string());
    text = RunCommand("tesseract " + shot.string() + " - -l ces 2>/dev/null");
    const std::string s = Squeezed(text);
    if (s.find("1234,50Kč") != std::string::npos && s.find("265,50Kč") != std::string::npos) break;
  }
  std::filesystem::remove(shot);
  const std::string s = Squeezed(text);
  EXPECT_NE(s.find("Kúhradě"), std::string::npos) << text;
  EXPECT_NE(s.find("1234,50Kč"), std::string::npos) << text;
  EXPECT_NE(s.find("Vráceno"), std::string::npos) << text;
  EXPECT_NE(s.find("265,50Kč"), std::string::npos) << text;
}

}  // namespace
