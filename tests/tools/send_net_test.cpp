// The network clients of tavro-send against real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "common/test_support.h"
#include "infra/secure/bearer_token.h"
#include "net/network_loop.h"
#include "net/udp/discovery_server.h"
#include "send_net.h"
#include "send_options.h"
#include "send_run.h"
#include "send_test_run.h"
#include "send_test_tls.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using namespace std::chrono_literals;

// The servers and targets in these tests use this IPv4 loopback address, except in the IPv6 test
// and the name-lookup test.
const asio::ip::address kLoopback = asio::ip::make_address("127.0.0.1");

// A port on 127.0.0.1 that nothing listens on (bound, then released).
uint16_t ClosedUdpPort() {
  asio::io_context io;
  // Port 0 lets the system pick a free port. The socket closes when the function returns, so
  // nothing listens on the returned port.
  udp::socket s(io, udp::endpoint(kLoopback, 0));
  return s.local_endpoint().port();
}
uint16_t ClosedTcpPort() {
  asio::io_context io;
  // The acceptor closes on return in the same way, so a connect to the returned port is refused.
  tcp::acceptor a(io, tcp::endpoint(kLoopback, 0));
  return a.local_endpoint().port();
}

// Waits up to 2 s for one datagram.
std::string ReceiveDatagram(udp::socket& s, udp::endpoint* from = nullptr) {
  // Polls available() up to 200 times with a 10 ms sleep between checks, which gives the 2 s
  // limit. A blocking receive would hang the test if nothing ever arrived.
  for (int i = 0; i < 200 && s.available() == 0; ++i) std::this_thread::sleep_for(10ms);
  // No expected payload equals this marker, so a missing datagram fails the comparison with a
  // readable value.
  if (s.available() == 0) return "<nothing>";
  // 65536 bytes holds any UDP payload, so receive_from never cuts a datagram short.
  std::string buf(65536, '\0');
  udp::endpoint sender;
  // n is the datagram's real length, and substr drops the zero padding beyond it.
  size_t n = s.receive_from(asio::buffer(buf), sender);
  if (from) *from = sender;
  return buf.substr(0, n);
}

TEST(SendUdp, DeliversOneDatagramWithTheExactBytes) {
  asio::io_context io;
  udp::socket rx(io, udp::endpoint(kLoopback, 0));
  std::string port = std::to_string(rx.local_endpoint().port());
  std::string out;
  // With --raw the escapes are decoded and the arguments are joined with no CR LF between them.
  // ESC @ (2 bytes), Č as one Windows-1250 byte, "aj" (2), CR LF (2), NUL (1) and "x" (1) make the
  // 9 bytes.
  ASSERT_EQ(RunSendLine({"text", "--raw", "127.0.0.1:" + port, "\\x1b@Čaj\\r\\n", "\\x00x"}, &out),
            kSendExitOk);
  // The length 9 must be given because the expected bytes contain a NUL. Built from a plain C
  // string, they would end at that NUL.
  EXPECT_EQ(ReceiveDatagram(rx), std::string("\x1b@\xc8"
                                             "aj\r\n\0x",
                                             9));
  EXPECT_NE(out.find("sent 9 bytes over UDP"), std::string::npos) << out;
}

TEST(SendUdp, Ipv6LoopbackInBrackets) {
  asio::io_context io;
  udp::socket rx(io);
  boost::system::error_code ec;
  // Opening and binding with an error_code instead of throwing lets a host without IPv6 skip this
  // test rather than fail it.
  rx.open(udp::v6(), ec);
  if (!ec) rx.bind(udp::endpoint(asio::ip::make_address("::1"), 0), ec);
  if (ec) GTEST_SKIP() << "no IPv6 loopback here";
  std::string port = std::to_string(rx.local_endpoint().port());
  // Brackets keep the IPv6 address apart from the port. Without --raw the single text gets CR LF
  // appended.
  ASSERT_EQ(RunSendLine({"text", "[::1]:" + port, "V6"}), kSendExitOk);
  EXPECT_EQ(ReceiveDatagram(rx), "V6\r\n");
}

TEST(SendUdp, PortWithoutListenerIsRefused) {
  std::string err;
  // UDP needs no connection, yet the run must still end with kSendExitFailed when nothing listens
  // on the port. It must also print a refused message on stderr.
  EXPECT_EQ(
      RunSendLine({"text", "127.0.0.1:" + std::to_string(ClosedUdpPort()), "x"}, nullptr, &err),
      kSendExitFailed);
  EXPECT_NE(err.find("send refused: port unreachable"), std::string::npos) << err;
}

TEST(SendUdp, OneTextIsOneDisplayLine) {
  asio::io_context io;
  udp::socket rx(io, udp::endpoint(kLoopback, 0));
  std::string port = std::to_string(rx.local_endpoint().port());
  ASSERT_EQ(RunSendLine({"text", "127.0.0.1:" + port, "Celkem 125,50 Kč"}), kSendExitOk);
  EXPECT_EQ(ReceiveDatagram(rx), "Celkem 125,50 K\xe8\r\n");
}

TEST(SendTcp, WritesThePayloadAndCloses) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(kLoopback, 0));
  std::string received;
  // The thread accepts one connection and reads until read_some reports an error, which includes
  // end of file when the client closes. received is therefore complete only once the client has
  // closed.
  std::thread server([&] {
    tcp::socket s = acceptor.accept();
    boost::system::error_code ec;
    char buf[4096];
    while (true) {
      size_t n = s.read_some(asio::buffer(buf), ec);
      if (ec) break;
      received.append(buf, n);
    }
  });
  std::string port = std::to_string(acceptor.local_endpoint().port());
  EXPECT_EQ(RunSendLine({"text", "--tcp", "127.0.0.1:" + port, "LINE 1", "LINE 2"}), kSendExitOk);
  // Join before comparing: the thread writes received and returns only after the connection has
  // ended.
  server.join();
  // Each text becomes a line, and the last line carries no trailing CR LF.
  EXPECT_EQ(received, "LINE 1\r\nLINE 2");
}

TEST(SendTcp, RefusedConnectionFails) {
  std::string err;
  EXPECT_EQ(RunSendLine({"text", "--tcp", "127.0.0.1:" + std::to_string(ClosedTcpPort()), "x"},
                        nullptr, &err),
            kSendExitFailed);
  // The error names the transport and the host before the reason.
  EXPECT_NE(err.find("TCP 127.0.0.1:"), std::string::npos) << err;
  EXPECT_NE(err.find(": connect failed: "), std::string::npos) << err;
}

class SendHttps : public ::testing::Test {
 protected:
  // Each test process makes its own certificate, so its CA file lies in a folder of its own:
  // ctest runs these tests in parallel processes.
  static void SetUpTestSuite() {
    // The certificate and folder are built once per process and shared by every test in the suite.
    // TearDownTestSuite deletes them and resets the pointers to null.
    fCert = new TTestCert(MakeTestCert());
    fDir = new testsupport::TTempDir("tavro_send_https");
    fCaFile = fDir->File("ca.pem");
    // The certificate's PEM is written to the CA file that the tests pass as caCertFile or
    // --cacert.
    std::ofstream(fCaFile) << fCert->certPem;
  }
  static void TearDownTestSuite() {
    delete fCert;
    fCert = nullptr;
    delete fDir;
    fDir = nullptr;
  }
  static inline TTestCert* fCert = nullptr;
  static inline testsupport::TTempDir* fDir = nullptr;
  static inline std::string fCaFile;
};

TEST_F(SendHttps, PostsTheDocumentWithTokenAndContentType) {
  // The second argument is the HTTP status the server answers with, as the 401 test below shows in
  // the printed status line.
  TTestHttpsServer server(*fCert, 200);
  THttpsRequest r;
  r.host = "127.0.0.1";
  r.port = server.Port();
  r.body = "<tavrodisplay/>";
  r.bearerToken = MakeBearerToken("123-456");
  r.caCertFile = fCaFile;
  THttpsAnswer a = PostHttps(r);
  EXPECT_EQ(a.status, 200);
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/tavrodisplay/v2/");
  EXPECT_EQ(seen[0].contentType, "application/xml; charset=utf-8");
  EXPECT_EQ(seen[0].body, "<tavrodisplay/>");
  // The header must start with "Bearer ". substr(7) drops exactly those seven characters before
  // decoding.
  ASSERT_TRUE(seen[0].authorization.starts_with("Bearer "));
  EXPECT_EQ(DecodeBearerToken(seen[0].authorization.substr(7)), "lmdpnzfiyruh=123-456");
}

TEST_F(SendHttps, TextOverHttpsPrintsTheStatus) {
  TTestHttpsServer server(*fCert, 200);
  std::string out;
  EXPECT_EQ(RunSendLine({"text", "--https", "--code", "417-263", "--cacert", fCaFile,
                         "127.0.0.1:" + std::to_string(server.Port()), "Čaj"},
                        &out),
            kSendExitOk);
  // stdout holds exactly the status line and nothing else.
  EXPECT_EQ(out, "HTTP 200 OK\n");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // The body is the same text payload as over UDP: Windows-1250 bytes followed by CR LF.
  EXPECT_EQ(seen[0].body,
            "\xc8"
            "aj\r\n");
}

TEST_F(SendHttps, RefusalStatusExitsWithOne) {
  // --insecure turns off the certificate checks, so only the 401 status makes the run fail.
  TTestHttpsServer server(*fCert, 401);
  std::string out, err;
  EXPECT_EQ(RunSendLine({"text", "--https", "--code", "417-263", "--insecure",
                         "127.0.0.1:" + std::to_string(server.Port()), "x"},
                        &out, &err),
            kSendExitFailed);
  EXPECT_EQ(out, "HTTP 401 Unauthorized\n");
  EXPECT_NE(err.find("refused with HTTP status 401 Unauthorized"), std::string::npos) << err;
  // For a 401 the error also mentions the access code.
  EXPECT_NE(err.find("access code"), std::string::npos) << err;
}

TEST_F(SendHttps, CertificateChecks) {
  TTestHttpsServer server(*fCert, 200);
  THttpsRequest r;
  r.host = "127.0.0.1";
  r.port = server.Port();
  r.body = "x";
  // The short timeout bounds each attempt that is expected to fail.
  r.timeout = 3s;

  // Not in the system store: refused.
  EXPECT_THROW(PostHttps(r), ESendTls);
  // Trusted, but the name does not match.
  r.caCertFile = fCaFile;
  // The CA is now trusted, but this name is not in the certificate, so the handshake error reports
  // a hostname mismatch.
  r.serverName = "pos2.example";
  try {
    PostHttps(r);
    ADD_FAILURE() << "name mismatch accepted";
  } catch (const ESendTls& e) {
    EXPECT_NE(std::string(e.what()).find("TLS handshake failed: certificate not accepted: "
                                         "hostname mismatch"),
              std::string::npos)
        << e.what();
  }
  // An address the certificate does not name.
  r.serverName = "127.0.0.2";
  // An IP address the certificate lacks is rejected as well.
  EXPECT_THROW(PostHttps(r), ESendTls);
  // The name in the certificate, connecting by address.
  r.serverName = "localhost";
  // serverName sets the name that is checked, while the connection still goes to host 127.0.0.1.
  EXPECT_EQ(PostHttps(r).status, 200);
  // No checks at all.
  r.caCertFile.clear();
  r.serverName.clear();
  r.insecure = true;
  EXPECT_EQ(PostHttps(r).status, 200);
  // Only the two successful posts reached the server. The rejected handshakes never produced a
  // request.
  EXPECT_EQ(server.Requests().size(), 2u);

  // A CA file that is not there is bad input.
  r.insecure = false;
  // A missing CA file raises ESendUsage rather than ESendTls, and the message names the file.
  r.caCertFile = testing::TempDir() + "/no_such_ca.pem";
  try {
    PostHttps(r);
    ADD_FAILURE() << "missing CA file accepted";
  } catch (const ESendUsage& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_ca.pem"), std::string::npos) << e.what();
  }
}

TEST(SendTimeouts, SilentPeerEndsWithinTheTimeout) {
  asio::io_context io;
  // The kernel's listen backlog completes the TCP connect without any accept call. The client then
  // waits in the TLS handshake for a reply that never comes.
  tcp::acceptor acceptor(io, tcp::endpoint(kLoopback, 0));  // accepts in the backlog, never talks
  THttpsRequest r;
  r.host = "127.0.0.1";
  r.port = acceptor.local_endpoint().port();
  r.insecure = true;
  r.timeout = 300ms;
  auto start = std::chrono::steady_clock::now();
  try {
    PostHttps(r);
    ADD_FAILURE() << "silent peer accepted";
  } catch (const ESendNetwork& e) {
    // The timeout surfaces as an ESendNetwork whose text names the TLS handshake.
    EXPECT_NE(std::string(e.what()).find("TLS handshake"), std::string::npos) << e.what();
  }
  // 5 s leaves ample margin over the 300 ms timeout and still catches a client that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// A plain-text server where a TLS one was expected: the handshake is named as what failed.
TEST(SendFailures, PlainServerFailsTheTlsHandshake) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(kLoopback, 0));
  std::thread server([&] {
    tcp::socket s = acceptor.accept();
    boost::system::error_code ec;
    // Non-TLS bytes are sent and then the socket is shut down, so the client's handshake reads a
    // reply it cannot accept.
    asio::write(s, asio::buffer(std::string("HTTP/1.1 400 Bad Request\r\n\r\n")), ec);
    s.shutdown(tcp::socket::shutdown_both, ec);
  });
  std::string err;
  EXPECT_EQ(RunSendLine({"text", "--https", "--insecure", "--code", "417-263", "--timeout", "3",
                         "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()), "x"},
                        nullptr, &err),
            kSendExitFailed);
  // The thread blocks in accept until the tool connects, so it is joined only after the run.
  server.join();
  EXPECT_NE(err.find("HTTPS 127.0.0.1:"), std::string::npos) << err;
  EXPECT_NE(err.find(": TLS handshake failed: "), std::string::npos) << err;
}

// Name lookup fails inside a private network namespace (no interface, so no query leaves
// this computer); the message says it was the lookup.
TEST(SendFailures, UnresolvableHostNamesTheLookup) {
  // The built binary is run as a separate process because unshare -n has to wrap a whole process.
  const std::string tool = std::string(TAVRO_BUILD_DIR) + "/tavro-send";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "tavro-send not built";
  int rc = -1;
  // This probe fails where network namespaces are not permitted, and the test then skips.
  testsupport::RunCommand("unshare -n true 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "no private network namespace here";
  for (const char* transport : {"--udp", "--tcp"}) {
    // The .invalid top-level domain never resolves. 2>&1 puts stderr into the captured output, and
    // both UDP and TCP must report the lookup as the failure.
    std::string out = testsupport::RunCommand(
        "unshare -n " + tool + " text " + transport + " --timeout 5 no-such-display.invalid x 2>&1",
        &rc);
    EXPECT_EQ(rc, kSendExitFailed) << out;
    EXPECT_NE(out.find(": resolving the host name \"no-such-display.invalid\" failed: "),
              std::string::npos)
        << out;
  }
}

// A stand-in responder: answers every request for "tavrodisplay" like a display would.
class TFakeResponder {
 public:
  // The thread is started in the constructor body, after every member exists, so the lambda finds
  // the socket already bound.
  explicit TFakeResponder(std::string reply) : fReply(std::move(reply)) {
    fThread = std::thread([this] {
      char buf[8192];
      udp::endpoint from;
      boost::system::error_code ec;
      while (true) {
        size_t n = fSocket.receive_from(asio::buffer(buf), from, 0, ec);
        // The destructor's "stop" datagram ends the loop, and so does any socket error.
        if (ec || std::string_view(buf, n) == "stop") return;
        // Keeps the raw bytes of each request so tests can check what the client sent.
        fRequests.emplace_back(buf, n);
        // Noise first: a foreign datagram and a request-like echo must be ignored.
        fSocket.send_to(asio::buffer(std::string("hello")), from, 0, ec);
        fSocket.send_to(asio::buffer(std::string(buf, n)), from, 0, ec);
        fSocket.send_to(asio::buffer(fReply), from, 0, ec);
      }
    });
  }
  ~TFakeResponder() {
    boost::system::error_code ec;
    // A fresh socket sends "stop" to the responder's port. Without it the thread would stay in
    // receive_from and join would never return.
    udp::socket s(fIo, udp::v4());
    s.send_to(asio::buffer(std::string("stop")), fSocket.local_endpoint(), 0, ec);
    fThread.join();
  }
  uint16_t Port() const { return fSocket.local_endpoint().port(); }
  std::vector<std::string> fRequests;

 private:
  asio::io_context fIo;
  // Members are built in declaration order, so fIo exists before this socket binds to a loopback
  // port chosen by the system.
  udp::socket fSocket{fIo, udp::endpoint(kLoopback, 0)};
  std::string fReply;
  std::thread fThread;
};

TEST(SendDiscovery, RequestAndReplyFormat) {
  // The request is compact JSON holding the id and mode "req".
  EXPECT_EQ(DiscoveryRequestText("tavrodisplay"), R"({"net_disc":"tavrodisplay","mode":"req"})");
  TDiscoveryAnswer a;
  ASSERT_TRUE(ParseDiscoveryReply(
      R"({"net_disc":"tavrodisplay","ver":1,"mode":"rsp","data":{"host":"POS\u010c","mode":"tcp","port":9111}})",
      "tavrodisplay", a));
  EXPECT_EQ(a.host, "POSČ");
  EXPECT_EQ(a.mode, "tcp");
  EXPECT_EQ(a.port, 9111);
  // A reply without mode or port still parses. Those fields are reset to "" and 0 rather than kept
  // from the previous parse.
  ASSERT_TRUE(
      ParseDiscoveryReply(R"({"net_disc":"tavrodisplay","ver":1,"mode":"rsp","data":{"host":"X"}})",
                          "tavrodisplay", a));
  EXPECT_EQ(a.mode, "");
  EXPECT_EQ(a.port, 0);
  a.address = "127.0.0.1";
  // An empty mode and a zero port are both printed as "-".
  EXPECT_EQ(FormatDiscoveryLine(a), "host=X mode=- port=- address=127.0.0.1");
  // Rejected in turn: a request, another id, no id at all, text that is not JSON, and a JSON
  // array.
  for (const char* bad :
       {R"({"net_disc":"tavrodisplay","mode":"req"})", R"({"net_disc":"other","mode":"rsp"})",
        R"({"mode":"rsp"})", "rsp", R"([{"net_disc":"tavrodisplay","mode":"rsp"}])"})
    EXPECT_FALSE(ParseDiscoveryReply(bad, "tavrodisplay", a)) << bad;
}

TEST(SendDiscovery, ListsTheDisplayThatAnswers) {
  TFakeResponder responder(
      R"({"net_disc":"tavrodisplay","ver":1,"mode":"rsp","data":{"host":"POS2","mode":"udp","port":9110}})");
  std::string out;
  ASSERT_EQ(RunSendLine({"discover", "--to", "127.0.0.1", "--port",
                         std::to_string(responder.Port()), "--timeout", "0.5"},
                        &out),
            kSendExitOk);
  // The address field comes from where the reply came from, not from the reply's data.
  EXPECT_EQ(out, "host=POS2 mode=udp port=9110 address=127.0.0.1\n");
  ASSERT_EQ(RunSendLine({"discover", "--to", "127.0.0.1", "--port",
                         std::to_string(responder.Port()), "--timeout", "0.5", "--json"},
                        &out),
            kSendExitOk);
  // Both sides are compared as parsed JSON, so spacing and key order do not matter.
  EXPECT_EQ(
      nlohmann::json::parse(out),
      nlohmann::json::parse(R"([{"host":"POS2","mode":"udp","port":9110,"address":"127.0.0.1"}])"));
}

TEST(SendDiscovery, NoAnswerExitsWithOne) {
  // The reply carries id "tavrodisplay" and the echo is a request, so neither counts when the
  // client asks for "otherdisplay".
  TFakeResponder responder(R"({"net_disc":"tavrodisplay","mode":"rsp"})");
  std::string out, err;
  // A responder for another id answers nothing useful.
  EXPECT_EQ(
      RunSendLine({"discover", "--to", "127.0.0.1", "--port", std::to_string(responder.Port()),
                   "--timeout", "0.3", "--id", "otherdisplay"},
                  &out, &err),
      kSendExitFailed);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("no display answered"), std::string::npos);
  ASSERT_FALSE(responder.fRequests.empty());
  // The request that went out carried the --id value.
  EXPECT_EQ(responder.fRequests[0], R"({"net_disc":"otherdisplay","mode":"req"})");
}

TEST(SendDiscovery, TheDisplaysResponderAnswers) {
  TNetworkLoop loop;
  // The real TDiscoveryServer runs on its own network loop, so the client is tested against the
  // responder the display uses.
  TDiscoveryServer responder(loop);
  // ClosedUdpPort returns a port that was free a moment ago, for the responder to bind.
  responder.DiscoveryPort = ClosedUdpPort();
  responder.DiscoveryId = "tavrodisplay";
  // slmHTTP is listed as mode=http.
  responder.ServerModeReturned = slmHTTP;
  responder.ServerPortReturned = 9443;
  responder.Start();
  std::string out;
  EXPECT_EQ(RunSendLine({"discover", "--to", "127.0.0.1", "--port",
                         std::to_string(responder.DiscoveryPort), "--timeout", "0.5"},
                        &out),
            kSendExitOk);
  std::string host = TDiscoveryServer::HostName();
  // An empty host name is printed as "-", as FormatDiscoveryLine does for the other empty fields.
  EXPECT_EQ(out, "host=" + (host.empty() ? std::string("-") : host) +
                     " mode=http port=9443 address=127.0.0.1\n");
  // Stop before the responder and the loop are destroyed.
  responder.Stop();
}

}  // namespace
