// The payment QR code on the real display under a virtual X server: a banking app's reader
// (zbarimg) gets exactly the payload from a screenshot, and no code once the sum is paid.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "display_process.h"
#include "document/tavro_display_xml.h"
#include "x_server.h"

namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using namespace std::chrono_literals;
using namespace display_e2e;
using testsupport::RunCommand;

// Mode "data" (items area a plain fill) or, with item lines, mode "all".
std::string PayingDocument(double sum, double paid, std::vector<std::string> itemLines = {}) {
  TTavroDisplayXml doc;
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = itemLines.empty() ? tddmDataMode : tddmAll;
  c.DisplayLines = {"K ÚHRADĚ", "1234.50"};
  c.ItemLines = std::move(itemLines);
  c.ItemLineLen = 36;
  FillDisplayDocument(doc, c);
  auto item = std::make_unique<TTDCDspItem>();
  item->ItemID().SetValue("1");
  item->ItemName().SetValue("Káva");
  item->ItemAmount().SetValue(sum);
  item->AccItemType = itPLU;
  doc.DspItemList.Add(std::move(item));
  auto receipt = std::make_unique<TTDCDspItem>();
  receipt->ItemID().SetValue("2024000123");
  receipt->AccItemType = itJouID;
  doc.DspItemList.Add(std::move(receipt));
  doc.DspBonOut.bonsumaex = sum;
  doc.DspBonOut.fPaySuma = paid;
  doc.DspBonOut.fPayDataSet = true;
  return doc.WriteDocument();
}

class PaymentQrE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "import", "zbarimg"})
      if (RunCommand(std::string("command -v ") + tool).empty())
        GTEST_SKIP() << tool << " is not installed";
  }

  void Start(const std::string& paymentSection) {
    ASSERT_FALSE(x.Display.empty()) << "Xvfb did not start";
    proc.SetXDisplay(x.Display);
    // UTF-8 with its byte order mark: without one the file is read as Windows-1250.
    proc.WriteSettings("\xEF\xBB\xBF[General]\nLogToFileLevel=9\n[Settings]\nFullScreen=1\n" +
                       paymentSection);
    port = FreeUdpPort();
    ASSERT_TRUE(
        proc.StartAndWaitReady({"-mode=udp", "-port=" + std::to_string(port), "-code=123-456",
                                "-discport=" + std::to_string(FreeUdpPort())}))
        << proc.LogText() << proc.OutputText();
  }

  // Sends until the log shows `expected` (a datagram sent before the socket was bound is
  // lost); then gives the window time to paint.
  bool SendUntilLogged(const std::string& payload, const std::string& expected) {
    asio::io_context ioc;
    udp::socket s(ioc, udp::v4());
    const size_t before = proc.CountInLog(expected);
    for (int i = 0; i < 20; ++i) {
      s.send_to(asio::buffer(payload), udp::endpoint(asio::ip::address_v4::loopback(), port));
      for (int w = 0; w < 10; ++w) {
        if (proc.CountInLog(expected) > before) {
          std::this_thread::sleep_for(1500ms);  // paint, and the media page's tick
          return true;
        }
        std::this_thread::sleep_for(50ms);
      }
    }
    return false;
  }

  // What a reader finds on the screen (empty: no code).
  std::string ReadScreen(const std::string& name) {
    const std::string shot = (proc.Dir() / (name + ".png")).string();
    RunCommand("DISPLAY=" + x.Display + " import -window root " + shot);
    // For the documentation: TAVRO_PAYMENT_SHOTS=folder keeps the screenshots.
    if (const char* keep = std::getenv("TAVRO_PAYMENT_SHOTS"))
      std::filesystem::copy_file(shot, std::filesystem::path(keep) / (name + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    std::string text = RunCommand("zbarimg --raw -q " + shot + " 2>/dev/null");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  TXvfb x{"1920x1080x24"};
  TDisplayProcess proc;
  uint16_t port = 0;
};

TEST_F(PaymentQrE2E, SpaydCodeIsReadBackAndGoesOncePaid) {
  Start(
      "[Payment]\nQrFormat=spayd\nAccount=CZ58 5500 0000 0012 6509 8001\n"
      "Message=Účtenka {receipt}\n");
  ASSERT_TRUE(SendUntilLogged(PayingDocument(1234.5, 0), "Payment code: ")) << proc.LogText();
  EXPECT_EQ(ReadScreen("spayd"),
            "SPD*1.0*ACC:CZ5855000000001265098001*AM:1234.50*CC:CZK*MSG:UCTENKA "
            "2024000123*X-VS:2024000123");
  ASSERT_TRUE(SendUntilLogged(PayingDocument(1234.5, 1234.5), "Payment code cleared"));
  EXPECT_EQ(ReadScreen("spayd-paid"), "");
}

TEST_F(PaymentQrE2E, EpcCodeWithCzechLettersIsReadBackExactly) {
  Start(
      "[Payment]\nQrFormat=epc\nAccount=BE72000000001616\nBic=BPOTBEB1\n"
      "Recipient=Kavárna U Čápa\nMessage=Účtenka č. {receipt}, děkujeme\n");
  const std::vector<std::string> lines = {
      "Káva s mlékem      2 x 4.50    9.00", "Croissant          1 x 3.34    3.34",
      "--------------------------------", "CELKEM EUR                     12.34"};
  ASSERT_TRUE(SendUntilLogged(PayingDocument(12.34, 0, lines), "Payment code: ")) << proc.LogText();
  EXPECT_EQ(ReadScreen("epc"),
            "BCD\n002\n1\nSCT\nBPOTBEB1\nKavárna U Čápa\nBE72000000001616\nEUR12.34\n\n\n"
            "Účtenka č. 2024000123, děkujeme");
  ASSERT_TRUE(SendUntilLogged(PayingDocument(12.34, 20, lines), "Payment code cleared"));
  EXPECT_EQ(ReadScreen("epc-paid"), "");
}

}  // namespace
