/*
 * Tests how a connection state becomes caption/value rows: host name, joined addresses, and a
 * server row that shows either the mode and port or a not-running reason. It also checks the local
 * address and host name helpers, and the certificate fingerprint on input that cannot be used.
 */
#include "app/settings/connection_info.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ConnectionInfo, RowsForRunningAndStoppedServers) {
  TConnectionState st;
  st.HostName = "pokladna-2";
  st.Addresses = {"192.0.2.7", "2001:db8::7"};
  st.RunningMode = tdsmTCP;
  st.RunningPort = 9111;
  // Addresses are joined with ", " into one row, and the server row puts the mode name before the
  // port.
  EXPECT_EQ(ConnectionRows(st), (std::vector<TConnectionRow>{
                                    {"Název počítače", "pokladna-2"},
                                    {"Adresy IP", "192.0.2.7, 2001:db8::7"},
                                    {"Server", "TCP, port 9111"},
                                }));

  // With the mode unknown, the server row becomes a not-running prefix followed by the stored
  // reason. When the reason is empty, a fixed default text follows instead.
  st.RunningMode = tdsmUnknown;
  st.NotRunningReason = "Nelze aktivovat UDP server na portu 9110";
  EXPECT_EQ(ConnectionRows(st).back(),
            (TConnectionRow{"Server", "neběží: Nelze aktivovat UDP server na portu 9110"}));
  st.NotRunningReason.clear();
  EXPECT_EQ(ConnectionRows(st).back(), (TConnectionRow{"Server", "neběží: ještě nebyl spuštěn"}));
}

TEST(ConnectionInfo, HttpsWithAnUnreadableSecurityFileSaysSo) {
  TConnectionState st;
  st.RunningMode = tdsmHTTP;
  st.RunningPort = 9110;
  // An unreadable path still adds a fourth, fingerprint row, whose value reports the read failure
  // instead of a hash. The HTTP mode is labelled HTTPS in the server row.
  st.SecurityFile = "/nonexistent/qpxwsbnc_qcsfcw.wrx";
  auto rows = ConnectionRows(st);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].Value, "HTTPS, port 9110");
  EXPECT_EQ(rows[3].Caption, "Otisk certifikátu (SHA-256)");
  EXPECT_NE(rows[3].Value.find("nelze přečíst"), std::string::npos);
}

TEST(ConnectionInfo, LocalAddressesLeaveLoopbackOut) {
  auto a = LocalAddresses();
  EXPECT_EQ(std::count(a.begin(), a.end(), "127.0.0.1"), 0);
  EXPECT_EQ(std::count(a.begin(), a.end(), "::1"), 0);
  EXPECT_FALSE(LocalHostName().empty());
  // Text that is not a certificate gives an empty fingerprint.
  EXPECT_EQ(CertificateSha256Fingerprint("no certificate"), "");
}
