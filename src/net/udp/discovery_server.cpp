#include "net/udp/discovery_server.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/host_name.hpp>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "net/udp/udp_listener.h"

namespace asio = boost::asio;
using asio::ip::udp;

namespace {
// A member's value as text: strings as they are, other values in their JSON form.
std::string MemberText(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

// The JSON writer uses short escapes (\n, \t ...) for some control characters; the reply
// writes every character below 32 as \u00XX.
std::string LongControlEscapes(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (c != '\\' || i + 1 >= json.size()) {
      out.push_back(c);
      continue;
    }
    char e = json[++i];
    const char* code = nullptr;
    switch (e) {
      case 'b':
        code = "\\u0008";
        break;
      case 'f':
        code = "\\u000c";
        break;
      case 'n':
        code = "\\u000a";
        break;
      case 'r':
        code = "\\u000d";
        break;
      case 't':
        code = "\\u0009";
        break;
      default:
        break;
    }
    if (code) {
      out.append(code);
    } else {
      out.push_back('\\');
      out.push_back(e);
    }
  }
  return out;
}
}  // namespace

TDiscoveryServer::TDiscoveryServer(TNetworkLoop& loop, TUiJobSubmit uiJobs)
    : TDiscoveryBase(loop), fUiJobs(std::move(uiJobs)) {
  fReplyMaker->Server = this;
}

TDiscoveryServer::~TDiscoveryServer() {
  StopAndWait();
  std::lock_guard lock(fReplyMaker->Lock);
  fReplyMaker->Server = nullptr;
}

void TDiscoveryServer::ApplyActive(bool value, bool raiseErrors) {
  try {
    if (value)
      Listen();
    else
      StopListeners();
  } catch (const std::exception& e) {
    if (raiseErrors) throw;
    LogError("DSSA", e, kErrIO);
  }
}

void TDiscoveryServer::Listen() {
  if (!IsValidPort(DiscoveryPort)) throw ENetBase("Discovery port not defined");
  auto listener = std::make_shared<TUdpListener>(
      NewStrand(), udp::endpoint(asio::ip::address_v4::any(), DiscoveryPort), kReceiveBufferSize,
      0);
  listener->Open();
  listener->Start([this](TUdpListener& l, std::span<const uint8_t> data,
                         const udp::endpoint& from) { return Answer(l, data, from); },
                  nullptr);  // unreadable datagrams (too long) are dropped without a word
  SetListeners({std::move(listener)});
}

asio::awaitable<void> TDiscoveryServer::Answer(TUdpListener& l, std::span<const uint8_t> data,
                                               udp::endpoint from) {
  // Before the user-interface thread: a flood must neither be answered nor keep it busy.
  const std::string source = from.address().to_string();
  if (!fLimiter.Admit(source, KnownPeers && KnownPeers->IsKnown(source))) {
    ++fRateLimited;
    co_return;
  }
  std::string datagram(reinterpret_cast<const char*>(data.data()), data.size());
  std::string reply;
  if (!fUiJobs) {
    reply = ProcessRequest(datagram);
  } else {
    // The reply is made on the user-interface thread, which owns the mode and port it names;
    // the coroutine waits without holding a loop thread.
    auto made = std::make_shared<std::string>();
    auto maker = fReplyMaker;
    // Named, not a temporary of the co_await statement: g++ 12 destroys those twice.
    std::function<void(std::function<void(bool)>)> ask = [&](std::function<void(bool)> complete) {
      fUiJobs(
          [maker, made, datagram = std::move(datagram)] {
            std::lock_guard lock(maker->Lock);
            if (maker->Server) *made = maker->Server->ProcessRequest(datagram);
          },
          std::move(complete));
    };
    auto answered = l.Await<bool>(std::move(ask));
    const bool ran = co_await std::move(answered);
    if (!ran) co_return;  // stopping
    reply = std::move(*made);
  }
  if (reply.empty()) co_return;
  if (DiscoveryBaseOpts.Has(dboLogPackets)) {
    auto local = l.LocalEndpoint();
    Log(0, "Sending From " + local.address().to_string() + ":" + std::to_string(local.port()) +
               " To " + from.address().to_string() + ":" + std::to_string(from.port()) + " " +
               reply);
  }
  boost::system::error_code ec;
  l.SendTo(reinterpret_cast<const uint8_t*>(reply.data()), reply.size(), from, ec);
  // A reply that cannot be sent is dropped; the sender retries.
}

std::string TDiscoveryServer::HostName() {
  if (const char* name = std::getenv("COMPUTERNAME")) return name;
#ifdef _WIN32
  return {};
#else
  boost::system::error_code ec;
  std::string name = asio::ip::host_name(ec);
  return ec ? std::string() : name;
#endif
}

std::string TDiscoveryServer::ProcessRequest(std::string_view datagram) const {
  if (!IsValidUtf8(datagram)) return {};
  std::string_view text = TrimControl(datagram);
  if (text.empty() || text.front() != '{' || text.back() != '}' ||
      text.find("net_disc") == std::string_view::npos)
    return {};
  // Exactly one JSON text: JSON allows no control character but its four blanks, so a NUL
  // (and whatever follows it) or any other control byte makes this no request.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && u != ' ' && u != '\t' && u != '\r' && u != '\n') return {};
  }
  nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return {};
  if (!request.contains("net_disc") || MemberText(request, "net_disc") != DiscoveryId) return {};
  if (!request.contains("mode") || MemberText(request, "mode") != "req") return {};

  nlohmann::ordered_json data;
  data["host"] = HostName();
  switch (ServerModeReturned) {
    case slmTCP:
      data["mode"] = "tcp";
      break;
    case slmUDP:
      data["mode"] = "udp";
      break;
    case slmHTTP:
      data["mode"] = "http";
      break;
    default:
      break;
  }
  if (ServerPortReturned != 0) data["port"] = ServerPortReturned;
  if (AdminPortReturned != 0) {
    auto admin = request.find("admin");
    if (admin != request.end() && admin->is_number_unsigned() && *admin == 1)
      data["admin"] = AdminPortReturned;
  }
  nlohmann::ordered_json reply;
  reply["net_disc"] = DiscoveryId;
  reply["ver"] = 1;
  reply["mode"] = "rsp";
  reply["data"] = std::move(data);
  return LongControlEscapes(reply.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}
