// tavro-send pole: the register's bytes, the command line, and delivery over a serial line
// (a socat pseudo-terminal pair) and TCP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <thread>

#include "common/socat_pty.h"
#include "send_pole.h"
#include "send_test_run.h"

namespace {

using namespace std::string_literals;

// Both sets get the same two lines, so the expected strings differ only in the control bytes
// around the text; the CD5220 form ends each line with a carriage return and the Epson form does
// not.
TEST(SendPolePayload, EachSetWritesBothLines) {
  EXPECT_EQ(BuildPolePayload(TSendPoleSet::spsCd5220, {"CELKEM", "12.50"}, "windows-1250"),
            "\x1B@\x0C\x1BQACELKEM\r\x1BQB"
            "12.50\r");
  EXPECT_EQ(BuildPolePayload(TSendPoleSet::spsEpson, {"CELKEM", "12.50"}, "windows-1250"),
            "\x1B@\x0C\x1F$\x01\x01"
            "CELKEM\x1F$\x01\x02"
            "12.50");
  // One line only: the lower line is cleared.
  EXPECT_EQ(BuildPolePayload(TSendPoleSet::spsCd5220, {"A"}, "cp852"),
            "\x1B@\x0C\x1BQAA\r\x1BQB\r");
}

// The first line is 4 characters plus 30 x's, and the expected output keeps "ČAJ " and 16 x's, so
// each line is cut to 20 characters before it is encoded in the chosen code page.
TEST(SendPolePayload, LinesAreCutAndEncoded) {
  std::string p =
      BuildPolePayload(TSendPoleSet::spsCd5220, {"ČAJ " + std::string(30, 'x'), "Kč"}, "cp852");
  EXPECT_EQ(p,
            "\x1B@\x0C\x1BQA\xAC"
            "AJ " +
                std::string(16, 'x') + "\r\x1BQBK\x9F\r");
  // An empty second line still gets its positioning bytes, with no text after them.
  EXPECT_EQ(BuildPolePayload(TSendPoleSet::spsEpson, {"Kč", ""}, "windows-1250"),
            "\x1B@\x0C\x1F$\x01\x01K\xE8\x1F$\x01\x02");
}

TEST(SendPoleArgs, MistakesExitWithTwo) {
  // Each argument list holds one mistake: no target, both targets, no --emulation, an unknown set,
  // a baud that is not a number, three lines, no lines, port 0, and a code page the pole refuses.
  const std::vector<std::vector<std::string>> bad = {
      {"pole", "--emulation", "cd5220", "A", "B"},                                // no target
      {"pole", "--tcp", "h", "--serial", "/dev/x", "--emulation", "epson", "A"},  // two
      {"pole", "--tcp", "h", "A", "B"},                                           // no set
      {"pole", "--tcp", "h", "--emulation", "escpos", "A"},
      {"pole", "--serial", "/dev/x", "--baud", "fast", "--emulation", "epson", "A"},
      {"pole", "--tcp", "h", "--emulation", "epson", "A", "B", "C"},
      {"pole", "--tcp", "h", "--emulation", "epson"},
      {"pole", "--tcp", "h:0", "--emulation", "epson", "A"},
      {"pole", "--tcp", "h", "--emulation", "epson", "--code-page", "utf-8", "A"},
  };
  for (const auto& args : bad) {
    std::string err;
    // Exit code 2 marks a usage error, and the first two arguments name the failing case in the
    // message.
    EXPECT_EQ(RunSendLine(args, nullptr, &err), 2) << args[1] << " " << args[2];
    EXPECT_FALSE(err.empty());
  }
  std::string out;
  // --help is not an error: it exits 0 and prints the usage to standard output.
  EXPECT_EQ(RunSendLine({"pole", "--help"}, &out), 0);
  EXPECT_NE(out.find("--emulation SET"), std::string::npos);
}

TEST(SendPoleArgs, Values) {
  TSendOptions o = ParseSendArgs({"pole", "--serial", "/dev/ttyUSB0", "--baud", "19200",
                                  "--emulation", "epson", "--code-page", "cp852", "A", "B"});
  EXPECT_EQ(o.command, TSendCommand::scPole);
  EXPECT_EQ(o.pole.device, "/dev/ttyUSB0");
  EXPECT_EQ(o.pole.baud, 19200u);
  EXPECT_EQ(o.pole.set, TSendPoleSet::spsEpson);
  EXPECT_EQ(o.pole.codePage, "cp852");
  EXPECT_EQ(o.pole.lines, (std::vector<std::string>{"A", "B"}));
  // With --tcp the host and port are split at the colon, and no serial device is set.
  o = ParseSendArgs({"pole", "--tcp", "127.0.0.1:9200", "--emulation", "cd5220", "A"});
  EXPECT_EQ(o.transport, TSendTransport::stTcp);
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 9200);
  EXPECT_TRUE(o.pole.device.empty());
}

TEST(SendPoleDelivery, OverASerialLine) {
  if (!testsupport::TSocatPtyPair::Available()) GTEST_SKIP() << "socat not installed";
  auto dir =
      std::filesystem::temp_directory_path() / ("tavro_send_pole_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  testsupport::TSocatPtyPair cable(dir);
  ASSERT_TRUE(cable.Start());
  // The display end is opened before the send, so it is already open when the bytes arrive.
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
  // O_NONBLOCK stops the open and the reads from waiting.
  int fd = open(cable.DisplayEnd().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::string out;
  ASSERT_EQ(RunSendLine({"pole", "--serial", cable.RegisterEnd().string(), "--emulation", "cd5220",
                         "HELLO", "WORLD"},
                        &out),
            0)
      << out;
  std::string got;
  std::string want = BuildPolePayload(TSendPoleSet::spsCd5220, {"HELLO", "WORLD"}, "cp1250");
  // Polls in steps of up to 100 ms, at most 50 times (about 5 s), and stops once as many bytes as
  // expected have arrived.
  for (int i = 0; i < 50 && got.size() < want.size(); ++i) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  EXPECT_EQ(got, want);
  // No --baud was given, and the run reports 9600 baud.
  EXPECT_NE(out.find("at 9600 baud"), std::string::npos);
  cable.Stop();
  std::filesystem::remove_all(dir);
  // A missing port is a delivery failure (1), not a usage error.
  std::string err;
  // The cable is stopped and its directory removed, so this path names no port.
  EXPECT_EQ(RunSendLine({"pole", "--serial", (dir / "none").string(), "--emulation", "epson", "A"},
                        nullptr, &err),
            1);
  EXPECT_NE(err.find("serial port"), std::string::npos) << err;
}

TEST(SendPoleDelivery, OverTcp) {
  namespace asio = boost::asio;
  asio::io_context io;
  // Port 0 lets the system pick a free loopback port, which is then passed to the sender.
  asio::ip::tcp::acceptor acceptor(io,
                                   asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  std::string got;
  std::thread server([&] {
    asio::ip::tcp::socket s = acceptor.accept();
    boost::system::error_code ec;
    char buf[256];
    // Reads until the sender closes the connection. read_some then sets ec (end of file) and the
    // loop ends.
    for (size_t n; (n = s.read_some(asio::buffer(buf), ec)) > 0 && !ec;) got.append(buf, n);
  });
  std::string out;
  int rc =
      RunSendLine({"pole", "--tcp", "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()),
                   "--emulation", "epson", "A", "B"},
                  &out);
  // join returns only after the sender has hung up, so the received bytes are complete when they
  // are compared.
  server.join();
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(got, BuildPolePayload(TSendPoleSet::spsEpson, {"A", "B"}, "windows-1250"));
}

}  // namespace
