/*
 * Checks the shared endpoint base through TFakeServer, which overrides the virtual steps behind
 * the active switch to count calls and to fail on demand. Covered here are port validity and text
 * conversion, the port-change event, how SetActive and TrySetActive treat a failing bind,
 * client-connection logging and connection-info text.
 */
#include <gtest/gtest.h>

#include "net/endpoint_base.h"
#include "net_test_util.h"

namespace {

// Counts the virtual steps the switch runs.
class TFakeServer : public TNetServerBaseRQ {
 public:
  bool state = false;
  bool failApply = false;
  int prepareCalls = 0;
  int applyCalls = 0;
  int portChangedCalls = 0;

 protected:
  void PortChanged() override { ++portChangedCalls; }
  void PrepareBindings(bool) override { ++prepareCalls; }
  // On failure it logs, rethrows only when raiseErrors is set, and otherwise returns with state
  // unchanged, which is what lets the tests tell TrySetActive from SetActive.
  void ApplyActive(bool value, bool raiseErrors) override {
    ++applyCalls;
    if (failApply) {
      try {
        throw ENetBase("bind failed");
      } catch (const std::exception& e) {
        LogError("TEST", e, kErrIO);
        if (raiseErrors) throw;
      }
      return;
    }
    state = value;
  }
  bool QueryActive() override { return state; }
};

TEST(PortRule, ValidityBounds) {
  EXPECT_FALSE(IsValidPort(0));
  EXPECT_TRUE(IsValidPort(1));
  EXPECT_TRUE(IsValidPort(65535));
  EXPECT_FALSE(IsValidPort(65536));
  EXPECT_FALSE(IsValidPort(-1));
}

TEST(PortProperty, PortStrConversions) {
  struct {
    const char* text;
    uint16_t port;
  } cases[] = {{"9110", 9110}, {"abc", 80}, {"", 80}, {"12x", 80},
               {"70000", 80},  {"-5", 80},  {"0", 0}, {"65535", 65535}};
  for (auto& c : cases) {
    TFakeServer s;
    // Starting at 1 shows that rejected text falls back to 80 rather than keeping the previous
    // port, while "0" is taken as 0.
    s.SetPortInt(1);
    s.SetPortStr(c.text);
    EXPECT_EQ(s.PortInt(), c.port) << c.text;
    EXPECT_EQ(s.PortStr(), std::to_string(c.port));
    EXPECT_EQ(s.LogConInfo(), std::to_string(c.port));
  }
}

TEST(PortProperty, ChangeEventCanRefuseOrAlter) {
  TFakeServer s;
  s.SetPortInt(100);
  // The handler sees the old port and may clear can to refuse or rewrite to to substitute another
  // value.
  s.OnPortChange = [](TNetBaseRQ*, uint16_t before, uint16_t& to, bool& can) {
    EXPECT_EQ(before, 100);
    can = false;
  };
  s.SetLogConInfo("stale");
  s.SetPortInt(200);
  EXPECT_EQ(s.PortInt(), 100);
  EXPECT_EQ(s.portChangedCalls, 1);  // only the first change
  EXPECT_EQ(s.LogConInfo(), "100");  // refreshed all the same

  s.OnPortChange = [](TNetBaseRQ*, uint16_t, uint16_t& to, bool&) { to = 4242; };
  s.SetPortInt(300);
  EXPECT_EQ(s.PortInt(), 4242);
  EXPECT_EQ(s.portChangedCalls, 2);
}

TEST(ActiveSwitch, SameStateRunsNothing) {
  TFakeServer s;
  EXPECT_TRUE(s.TrySetActive(false));
  EXPECT_EQ(s.applyCalls, 0);
  // Switching on runs PrepareBindings and then ApplyActive once each; asking again for the state
  // QueryActive already reports runs neither.
  EXPECT_TRUE(s.TrySetActive(true));
  EXPECT_EQ(s.prepareCalls, 1);
  EXPECT_EQ(s.applyCalls, 1);
  EXPECT_TRUE(s.TrySetActive(true));
  EXPECT_EQ(s.prepareCalls, 1);
  EXPECT_EQ(s.applyCalls, 1);
  EXPECT_TRUE(s.Active());
}

TEST(ActiveSwitch, TrySetActiveNeverRaisesButActiveDoes) {
  nettest::TLogRecorder log;
  TFakeServer s;
  s.OnLogP = log.Proc();
  s.failApply = true;
  bool result = true;
  EXPECT_NO_THROW(result = s.TrySetActive(true));
  EXPECT_FALSE(result);
  // The log line joins the tag passed to LogError, the exception class and its message.
  EXPECT_TRUE(log.Contains("TEST:ENetBase bind failed", 105));
  EXPECT_THROW(s.SetActive(true), ENetBase);
}

TEST(NetBase, LogOptionsAndClientEvents) {
  nettest::TLogRecorder log;
  TFakeServer s;
  s.OnLog = log.Proc();
  std::string seen;
  s.OnClientConnected = [&](TNetBaseRQ*, std::string_view host) { seen = host; };
  // The event fires with or without the logging option; only the log line depends on
  // nbloLogClientConnections.
  s.NotifyClientConnected(&s, "10.0.0.1");
  EXPECT_EQ(seen, "10.0.0.1");
  EXPECT_FALSE(log.Contains("Client Connected"));
  s.NetBaseRQLogOptions.Include(nbloLogClientConnections);
  s.NotifyClientConnected(&s, "");
  s.NotifyClientDisconnected(&s, "h");
  EXPECT_TRUE(log.Contains("Client Connected"));
  EXPECT_TRUE(log.Contains("Client Disconnected h"));
  s.DisableLogEvents();
  EXPECT_FALSE(s.OnLog);
  EXPECT_TRUE(s.NetBaseRQLogOptions.Empty());
}

TEST(ConnectionInfo, ServerClientText) {
  TNetConnectionInfo info;
  // The text is empty with no addresses, the bare remote IP once only that is set, and IP:port
  // once the local address with port 9110 is set too.
  EXPECT_EQ(info.GetConInfoServerClient(), "");
  info.fRemoteIP = {"127.0.0.1", 5000, ipvIPv4};
  EXPECT_EQ(info.GetConInfoServerClient(), "127.0.0.1");
  info.fLocalIP = {"127.0.0.1", 9110, ipvIPv4};
  EXPECT_EQ(info.GetConInfoServerClient(), "127.0.0.1:9110");
  TNetIPAddress copy;
  info.GetIPAddress(copy, gitLocal);
  EXPECT_EQ(copy.Port, 9110);
}

}  // namespace
