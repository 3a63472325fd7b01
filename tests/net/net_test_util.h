#pragma once
// Helpers of the network tests: free loopback ports, a log recorder, process resource counts
// and waiting with a bound.
#include <dirent.h>
#include <gtest/gtest.h>
#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "infra/log/app_log.h"

namespace nettest {

namespace asio = boost::asio;

// A port that is free for TCP and UDP on IPv4 (and IPv6 when present) right now.
inline uint16_t FreePort() {
  asio::io_context ioc;
  for (int attempt = 0; attempt < 50; ++attempt) {
    asio::ip::tcp::acceptor probe(ioc, asio::ip::tcp::endpoint(asio::ip::tcp::v4(), 0));
    const uint16_t port = probe.local_endpoint().port();
    probe.close();
    boost::system::error_code ec;
    asio::ip::udp::socket u4(ioc);
    u4.open(asio::ip::udp::v4());
    u4.bind(asio::ip::udp::endpoint(asio::ip::udp::v4(), port), ec);
    if (ec) continue;
    asio::ip::udp::socket u6(ioc);
    asio::ip::tcp::acceptor t6(ioc);
    u6.open(asio::ip::udp::v6(), ec);
    if (!ec) {
      u6.set_option(asio::ip::v6_only(true));
      u6.bind(asio::ip::udp::endpoint(asio::ip::udp::v6(), port), ec);
      if (ec) continue;
      t6.open(asio::ip::tcp::v6(), ec);
      t6.set_option(asio::ip::v6_only(true));
      t6.bind(asio::ip::tcp::endpoint(asio::ip::tcp::v6(), port), ec);
      if (ec) continue;
    }
    return port;
  }
  return 0;
}

// Collects log lines from OnLog / OnLogP.
class TLogRecorder {
 public:
  TLogProc Proc() {
    return [this](TLogSender, int32_t nr, std::string_view text) {
      std::lock_guard lock(fLock);
      fLines.push_back({nr, std::string(text)});
    };
  }
  bool Contains(std::string_view part, int32_t nr = -1) {
    std::lock_guard lock(fLock);
    for (auto& l : fLines)
      if (l.second.find(part) != std::string::npos && (nr < 0 || l.first == nr)) return true;
    return false;
  }
  size_t Count(std::string_view part) {
    std::lock_guard lock(fLock);
    size_t n = 0;
    for (auto& l : fLines) n += l.second.find(part) != std::string::npos;
    return n;
  }
  std::string All() {
    std::lock_guard lock(fLock);
    std::string s;
    for (auto& l : fLines) s += std::to_string(l.first) + " " + l.second + "\n";
    return s;
  }

 private:
  std::mutex fLock;
  std::vector<std::pair<int32_t, std::string>> fLines;
};

inline int CountDirEntries(const char* path) {
  int n = 0;
  if (DIR* d = opendir(path)) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}
inline int ThreadCount() {
  return CountDirEntries("/proc/self/task");
}
inline int OpenFdCount() {
  return CountDirEntries("/proc/self/fd");
}

using testsupport::WaitFor;

// After a stop has joined every thread, the kernel may still list a finished thread in
// /proc for a moment (it leaves the thread group after waking the joiner), longer on a
// loaded machine or under the thread sanitizer: wait, bounded, for the counts to settle.
inline ::testing::AssertionResult ThreadsAndFdsSettleTo(int threads, int fds) {
  if (WaitFor([&] { return ThreadCount() == threads && OpenFdCount() == fds; },
              std::chrono::seconds(5)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ThreadCount() << " threads (expected " << threads << "), "
                                       << OpenFdCount() << " fds (expected " << fds << ")";
}

// Receives one datagram within `ms`; false on time-out.
inline bool ReceiveWithin(asio::ip::udp::socket& s, std::string& out, int ms) {
  s.non_blocking(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[70000];
  for (;;) {
    boost::system::error_code ec;
    asio::ip::udp::endpoint from;
    size_t n = s.receive_from(asio::buffer(buf), from, 0, ec);
    if (!ec) {
      out.assign(buf, n);
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace nettest
