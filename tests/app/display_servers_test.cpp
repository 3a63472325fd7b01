#include "app/display_servers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/display_controller.h"
#include "app/display_update_queue.h"
#include "common/test_support.h"
#include "document/tavro_display_xml.h"
#include "fake_display_view.h"
#include "fake_measurer.h"
#include "infra/text/text_util.h"
#include "infra/ui_dispatcher.h"

namespace {

using testsupport::FreeTcpPort;
using testsupport::FreeUdpPort;

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;

// The controller lives on the dispatcher's thread, as on the user-interface thread.
class DisplayServersTest : public ::testing::Test {
 protected:
  DisplayServersTest() : measurer(20.0f, 45.0f, 40.0f) {
    ui.RunSync([this] {
      ctl = std::make_unique<TDisplayController>(view, measurer, messages);
      ctl->Settings().DiscoveryPort = FreeUdpPort();
      ctl->CreateServers(
          ui, (std::filesystem::temp_directory_path() / "tavro_no_such_dir" / kSecurityFileName)
                  .string());
      ctl->SetStartupText("START\r\nTEXT");
    });
  }
  ~DisplayServersTest() override {
    ui.RunSync([this] { ctl.reset(); });
  }
  bool Restart(TTDServerMode mode, uint16_t port) {
    bool running = false;
    ui.RunSync([&] {
      ctl->Settings().TD_ServerMode = mode;
      ctl->Settings().TD_ServerPort = port;
      ctl->RestartServer();
      running = ctl->Servers()->UdpActive() || ctl->Servers()->TcpActive() ||
                ctl->Servers()->HttpActive();
    });
    return running;
  }
  bool DiscoveryActive() {
    bool active = false;
    ui.RunSync([&] { active = ctl->Servers()->DiscoveryActive(); });
    return active;
  }
  // Waits (bounded) until the display shows `text`.
  bool WaitForDisplay(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      std::string shown;
      ui.RunSync([&] { shown = view.DisplayText; });
      if (shown == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TThreadUiDispatcher ui;
  TFakeDisplayView view;
  TLinearFakeMeasurer measurer;
  TRecordingMessageBox messages;
  std::unique_ptr<TDisplayController> ctl;
};

TEST_F(DisplayServersTest, PortZeroIsRefused) {
  EXPECT_FALSE(Restart(tdsmUDP, 0));
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_EQ(messages.Messages[0], "Nelze aktivovat server na portu 0");
  EXPECT_FALSE(DiscoveryActive());
}

// The display's text, then why: the person setting it up learns that another program
// (perhaps a second display) holds the port. The band keeps the start-up text.
TEST_F(DisplayServersTest, PortInUseIsReportedWithTheCause) {
  asio::io_context ioc;
  udp::socket udpBlocker(ioc, udp::endpoint(udp::v4(), 0));
  tcp::acceptor tcpBlocker(ioc, tcp::endpoint(tcp::v4(), 0));
  const struct {
    TTDServerMode mode;
    const char* name;
    uint16_t port;
  } cases[] = {
      {tdsmUDP, "UDP", udpBlocker.local_endpoint().port()},
      {tdsmTCP, "TCP", tcpBlocker.local_endpoint().port()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Messages.clear();
    EXPECT_FALSE(Restart(c.mode, c.port));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0], std::string("Nelze aktivovat ") + c.name + " server na portu " +
                                        std::to_string(c.port) +
                                        ": port už používá jiný program (možná další displej)");
    EXPECT_FALSE(DiscoveryActive());
    EXPECT_EQ(view.DisplayText, "START\r\nTEXT");
  }
}

TEST(StartFailureReason, WordsForTheCommonCausesElseTheSystemText) {
  EXPECT_EQ(StartFailureReason(0, "ignored"), "");
  EXPECT_EQ(StartFailureReason(EADDRINUSE, "Address already in use"),
            ": port už používá jiný program (možná další displej)");
  EXPECT_EQ(StartFailureReason(EACCES, "Permission denied"),
            ": přístup odepřen (port pod 1024 smí otevřít jen správce)");
  EXPECT_EQ(StartFailureReason(ENOBUFS, "No buffer space available"),
            ": No buffer space available");
  EXPECT_EQ(StartFailureReason(-1, "key does not match"), ": key does not match");
  EXPECT_EQ(StartFailureReason(-1, ""), "");
}

// A security file that is there but cannot be read is reported at start, not as a server
// whose every handshake fails.
TEST_F(DisplayServersTest, UnreadableSecurityFileIsReportedAtStart) {
  std::filesystem::create_directories(ctl->Servers()->SecurityFile());
  EXPECT_FALSE(Restart(tdsmHTTP, FreeTcpPort()));
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_EQ(messages.Messages[0].rfind(
                "Nelze aktivovat HTTP server, nelze přečíst " + ctl->Servers()->SecurityFile(), 0),
            0u)
      << messages.Messages[0];
  std::filesystem::remove(ctl->Servers()->SecurityFile());
}

TEST_F(DisplayServersTest, HttpWithoutSecurityFile) {
  EXPECT_FALSE(Restart(tdsmHTTP, FreeTcpPort()));
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_EQ(messages.Messages[0],
            "Nelze aktivovat HTTP server, chybí " + ctl->Servers()->SecurityFile());
  EXPECT_NE(messages.Messages[0].find("qpxwsbnc_qcsfcw.wrx"), std::string::npos);
  EXPECT_FALSE(DiscoveryActive());
}

TEST_F(DisplayServersTest, UnknownMode) {
  EXPECT_FALSE(Restart(tdsmUnknown, FreeTcpPort()));
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_EQ(messages.Messages[0], "Není nastaven typ serveru (TCP/UDP)");
}

TEST_F(DisplayServersTest, UdpPayloadReachesTheDisplayAndRestartShowsTheStartupText) {
  uint16_t port = FreeUdpPort();
  ASSERT_TRUE(Restart(tdsmUDP, port));
  EXPECT_TRUE(messages.Messages.empty());
  EXPECT_TRUE(DiscoveryActive());
  asio::io_context ioc;
  udp::socket s(ioc, udp::v4());
  s.send_to(asio::buffer(std::string("KLMNOP")),
            udp::endpoint(asio::ip::address_v4::loopback(), port));
  EXPECT_TRUE(WaitForDisplay("KLM\r\nNOP"));
  // A restart puts the start-up text back.
  ASSERT_TRUE(Restart(tdsmUDP, port));
  EXPECT_EQ(view.DisplayText, "START\r\nTEXT");
}

TEST_F(DisplayServersTest, TcpReadsAreDecodedAndModeSwitchStopsUdp) {
  uint16_t port = FreeTcpPort();
  ASSERT_TRUE(Restart(tdsmTCP, port));
  bool udp = true;
  ui.RunSync([&] { udp = ctl->Servers()->UdpActive(); });
  EXPECT_FALSE(udp);
  asio::io_context ioc;
  tcp::socket s(ioc);
  s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  asio::write(s, asio::buffer(std::string("ONE\r\nTWO")));
  EXPECT_TRUE(WaitForDisplay("ONE\r\nTWO"));
  asio::write(s, asio::buffer(std::string("\x1B@THREE")));
  EXPECT_TRUE(WaitForDisplay("THREE\r\n"));
  s.close();
}

TEST_F(DisplayServersTest, StoppingWhileAConnectionWaitsDoesNotHang) {
  uint16_t port = FreeTcpPort();
  ASSERT_TRUE(Restart(tdsmTCP, port));
  asio::io_context ioc;
  tcp::socket s(ioc);
  s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  asio::write(s, asio::buffer(std::string("AB")));
  EXPECT_TRUE(WaitForDisplay("A\r\nB"));
  ui.RunSync([&] { ctl->DestroyServers(); });
  EXPECT_EQ(ctl->Servers(), nullptr);
}

// The real wiring: a connection's payload waits in the queue behind a busy user-interface
// thread, and that thread stops the servers. The stop returns at once (the waiting payload is
// dropped), the connection is closed, and a restart serves again.
TEST_F(DisplayServersTest, StoppingWhileAPayloadWaitsInTheQueueDropsItAndReturns) {
  uint16_t port = FreeTcpPort();
  ASSERT_TRUE(Restart(tdsmTCP, port));
  std::promise<void> release;
  std::atomic<bool> stopped{false};
  ui.Post([&, f = release.get_future().share()] {
    f.wait();
    ctl->Servers()->StopAll();  // the queue's drain is still behind this job
    stopped = true;
  });
  asio::io_context ioc;
  tcp::socket s(ioc);
  s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  asio::write(s, asio::buffer(std::string("HELD\r\nBACK")));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // read and queued by now
  release.set_value();
  for (int i = 0; i < 500 && !stopped; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(stopped) << "stopping hung while a payload waited";
  char c;
  boost::system::error_code ec;
  s.read_some(asio::buffer(&c, 1), ec);  // returns once the display closed the connection
  EXPECT_TRUE(ec);
  EXPECT_FALSE(WaitForDisplay("HELD\r\nBACK"));

  ASSERT_TRUE(Restart(tdsmTCP, port));
  tcp::socket again(ioc);
  again.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  asio::write(again, asio::buffer(std::string("AGAIN\r\nOK")));
  EXPECT_TRUE(WaitForDisplay("AGAIN\r\nOK"));
}

// A document of 300 KiB written at once over TCP arrives whole and is shown.
TEST_F(DisplayServersTest, LargeDocumentInOneTcpWriteIsShown) {
  uint16_t port = FreeTcpPort();
  ui.RunSync([&] { ctl->Settings().TD_DataSecurityCode = "123-456"; });
  ASSERT_TRUE(Restart(tdsmTCP, port));
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmAll;
  c.DisplayLines = {"BIG", "DOCUMENT"};
  c.DisplayLineLen = 20;
  c.ItemLineLen = 40;
  for (int i = 0; c.ItemLines.size() < 5000; ++i)
    c.ItemLines.push_back("Item " + std::to_string(i) + " padding to fill it");
  const std::string doc = MakeDisplayDocument(c);
  ASSERT_GT(doc.size(), 300u * 1024);
  ASSERT_LT(doc.size(), 400u * 1024) << doc.size();
  asio::io_context ioc;
  tcp::socket s(ioc);
  s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  asio::write(s, asio::buffer(doc));
  EXPECT_TRUE(WaitForDisplay("BIG\r\nDOCUMENT"));
  std::string items;
  ui.RunSync([&] { items = view.ItemsText; });
  EXPECT_NE(items.find("Item 4999 padding"), std::string::npos);
}

// Bytes waiting in the receive queue of the UDP socket bound to `port` (Linux: the
// rx_queue column of /proc/net/udp); -1 when no such socket is listed.
long UdpReceiveQueue(uint16_t port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    if (!(fields >> slot >> local >> remote >> state >> queues)) continue;
    const auto colon = local.find(':');
    if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
      continue;
    return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return -1;
}

// The user-interface thread stops the servers while a UDP datagram waits for room in the full
// queue and a discovery request waits for its reply job: both give up, the stop is prompt.
TEST_F(DisplayServersTest, StoppingWhileADatagramAndADiscoveryRequestWaitForTheQueue) {
  const uint16_t port = FreeUdpPort();
  ASSERT_TRUE(Restart(tdsmUDP, port));
  ASSERT_TRUE(DiscoveryActive());
  uint16_t discoveryPort = 0;
  ui.RunSync([&] { discoveryPort = ctl->Settings().DiscoveryPort; });
  std::promise<void> go;
  std::shared_future<void> goSignal = go.get_future().share();
  std::atomic<bool> stopped{false};
  std::chrono::steady_clock::duration took{};
  ui.Post([&, goSignal] {
    goSignal.wait();  // busy while the datagrams come in
    const auto t0 = std::chrono::steady_clock::now();
    ctl->DestroyServers();
    took = std::chrono::steady_clock::now() - t0;
    stopped = true;
  });
  asio::io_context ioc;
  udp::socket client(ioc, udp::endpoint(udp::v4(), 0));
  const auto loopback = asio::ip::address_v4::loopback();
  // More than the queue takes: the reader must wait with the rest in the socket.
  const size_t count = TDisplayUpdateQueue::kMaxQueued + 200;
  for (size_t i = 0; i < count; ++i)
    client.send_to(asio::buffer("\x0C" + std::to_string(i)), udp::endpoint(loopback, port));
  client.send_to(asio::buffer(std::string(R"({"net_disc":"tavrodisplay","mode":"req"})")),
                 udp::endpoint(loopback, discoveryPort));
  // The state looked for: datagrams left in the socket because the reader waits for room
  // (the count stops falling above zero; a reader that did not wait would empty it).
  long waiting = UdpReceiveQueue(port), before = -1;
  for (int i = 0; i < 100 && (waiting <= 0 || waiting != before); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    before = waiting;
    waiting = UdpReceiveQueue(port);
  }
  go.set_value();
  ASSERT_TRUE(testsupport::WaitFor([&] { return stopped.load(); }, std::chrono::seconds(10)));
  EXPECT_GT(waiting, 0);  // not read on while the queue was full
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(ctl->Servers(), nullptr);
  // No reply was sent for the request the stop dropped.
  std::string reply(256, '\0');
  client.non_blocking(true);
  boost::system::error_code ec;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  client.receive(asio::buffer(reply), 0, ec);
  EXPECT_EQ(ec, asio::error::would_block);
}

struct THttpCase {
  const char* Name;
  int64_t Length;
  const char* ContentType;
  THttpPayloadCheck Expected;
};

// A case prints as its name, which keeps test listings readable.
[[maybe_unused]] void PrintTo(const THttpCase& c, std::ostream* os) {
  *os << c.Name;
}

class HttpPayloadTable : public ::testing::TestWithParam<THttpCase> {};

TEST_P(HttpPayloadTable, StatusRule) {
  EXPECT_EQ(CheckHttpPayload(GetParam().Length, GetParam().ContentType), GetParam().Expected);
}

using enum THttpPayloadCheck;
INSTANTIATE_TEST_SUITE_P(
    Rules, HttpPayloadTable,
    ::testing::Values(THttpCase{"EmptyBody", 0, "application/xml; charset=utf-8", hpcEmpty204},
                      THttpCase{"EmptyBodyAnyType", 0, "text/plain", hpcEmpty204},
                      THttpCase{"Accepted", 10, "application/xml; charset=utf-8", hpcAccept},
                      THttpCase{"CapitalCharset", 10, "application/xml; charset=UTF-8", hpcAccept},
                      THttpCase{"CapitalType", 10, "Application/XML;charset=\"utf-8\"", hpcAccept},
                      THttpCase{"NoLengthHeader", -1, "application/xml; charset=utf-8", hpcAccept},
                      THttpCase{"NoCharset", 10, "application/xml", hpcBadRequest400},
                      THttpCase{"OtherCharset", 10, "application/xml; charset=windows-1250",
                                hpcBadRequest400},
                      THttpCase{"Json", 10, "application/json; charset=utf-8", hpcBadRequest400},
                      THttpCase{"TextXml", 10, "text/xml; charset=utf-8", hpcBadRequest400},
                      THttpCase{"OtherParameterStays", 10, "application/xml; charset=utf-8; v=2",
                                hpcBadRequest400},
                      THttpCase{"NoType", 10, "", hpcBadRequest400}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SplitContentType, TakesOutOnlyTheCharset) {
  std::string type, charset;
  SplitContentType("application/xml ; q=1; Charset=UTF-8", type, charset);
  EXPECT_EQ(type, "application/xml; q=1");
  EXPECT_EQ(charset, "UTF-8");
}

}  // namespace

namespace {

// What the settings page's connection rows read: the running mode and port, or the last
// start's message.
TEST_F(DisplayServersTest, RunningStateAndLastFailureFollowEachStart) {
  auto state = [this] {
    std::tuple<TTDServerMode, uint16_t, std::string> s;
    ui.RunSync([&] {
      s = {ctl->Servers()->RunningMode(), ctl->Servers()->RunningPort(),
           ctl->Servers()->LastFailure()};
    });
    return s;
  };
  EXPECT_EQ(state(), std::make_tuple(tdsmUnknown, uint16_t{0}, std::string()));
  uint16_t udpPort = FreeUdpPort();
  ASSERT_TRUE(Restart(tdsmUDP, udpPort));
  EXPECT_EQ(state(), std::make_tuple(tdsmUDP, udpPort, std::string()));
  uint16_t tcpPort = FreeTcpPort();
  ASSERT_TRUE(Restart(tdsmTCP, tcpPort));
  EXPECT_EQ(state(), std::make_tuple(tdsmTCP, tcpPort, std::string()));
  EXPECT_FALSE(Restart(tdsmHTTP, FreeTcpPort()));
  auto [mode, port, failure] = state();
  EXPECT_EQ(mode, tdsmUnknown);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(failure.rfind("Nelze aktivovat HTTP server, chybí ", 0), 0u) << failure;
  ASSERT_TRUE(Restart(tdsmUDP, udpPort));
  EXPECT_EQ(std::get<2>(state()), "");
}

}  // namespace
