#pragma once
// Small helpers the test binaries share: free loopback ports, running a shell command,
// reading one value out of an ini text without the ini class under test, waiting for a
// condition, and a fresh temporary folder.
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

// Free ports (the port is released again before use). Picked at random below the kernel's
// ephemeral range (32768 and up): a port taken from that range can be handed to another
// test's outgoing connection before the display under test binds it.
template <class Protocol>
uint16_t FreePortOf() {
  thread_local std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(20000, 32000);
  boost::asio::io_context ioc;
  for (int attempt = 0; attempt < 500; ++attempt) {
    const auto port = static_cast<uint16_t>(pick(rng));
    typename Protocol::socket s(ioc);
    boost::system::error_code ec;
    s.open(Protocol::v4(), ec);
    if (!ec) s.bind(typename Protocol::endpoint(boost::asio::ip::address_v4::any(), port), ec);
    if (!ec) return port;
  }
  typename Protocol::socket s(ioc, typename Protocol::endpoint(Protocol::v4(), 0));
  return s.local_endpoint().port();
}

inline uint16_t FreeUdpPort() {
  return FreePortOf<boost::asio::ip::udp>();
}

inline uint16_t FreeTcpPort() {
  return FreePortOf<boost::asio::ip::tcp>();
}

// Runs a command, returns its standard output; its exit status in *status (-1 when killed).
inline std::string RunCommand(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The value of `key` in `section` of an ini text, or "<missing>".
inline std::string IniValue(const std::string& text, const std::string& section,
                            const std::string& key) {
  std::istringstream in(text);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSection = line == "[" + section + "]";
      continue;
    }
    if (inSection && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<missing>";
}

// Polls `cond` every 2 ms for at most `limit`; the last answer of `cond`.
template <class F>
bool WaitFor(F&& cond, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return cond();
}

// A fresh folder below the system's temporary folder, removed with the object (made
// writable first, so that a test may take the owner's rights away).
class TTempDir {
 public:
  explicit TTempDir(std::string_view prefix = "tavro_test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    fPath = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(fPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return fPath; }
  // Path of a file in the folder, as text.
  std::string File(std::string_view name) const { return (fPath / name).string(); }
  // The folder with a trailing "/".
  std::string Dir() const { return fPath.string() + "/"; }

 private:
  std::filesystem::path fPath;
};

}  // namespace testsupport
