#pragma once
// Small shared vocabulary of the network layer: option sets, result enums, the read error
// numbers, the port validity rule and the layer's exception classes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "infra/exception_base.h"

// A set of enumerators (at most 32 members, values 0..31).
template <typename E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  constexpr bool Has(E e) const { return (fBits & Bit(e)) != 0; }
  constexpr void Include(E e) { fBits |= Bit(e); }
  constexpr void Exclude(E e) { fBits &= ~Bit(e); }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr void Clear() { fBits = 0; }
  constexpr bool operator==(const TEnumSet&) const = default;

 private:
  static constexpr uint32_t Bit(E e) { return uint32_t{1} << static_cast<unsigned>(e); }
  uint32_t fBits = 0;
};

using TBytes = std::vector<uint8_t>;

enum class TNetBaseRQLogOption {
  nbloDontLogExceptions,
  nbloLogServerSSLExceptionAsInfo,
  nbloLogSetActive,
  nbloLogTCPStatusLog,
  nbloLogClientConnections,
  nbloLogClientThreadRun,
  nbloLogClientThreadRunZeroLength,
  nbloLogConnectingTo,
};
using enum TNetBaseRQLogOption;
using TNetBaseRQLogOptions = TEnumSet<TNetBaseRQLogOption>;

enum class TCheckForDataOnSourceRes { cfdosSuccess, cfdosTimeout, cfdosError };
using enum TCheckForDataOnSourceRes;

enum class TCheckAvailableOrCheckDataOnSource {
  cfarodosHasAvailableToRead,
  cfarodosTimeout,
  cfarodosError,
};
using enum TCheckAvailableOrCheckDataOnSource;

enum class TNetClientReadOpt { ncroReadOnlyAvailable, ncroDontClearDataBefore };
using enum TNetClientReadOpt;
using TNetClientReadOpts = TEnumSet<TNetClientReadOpt>;

enum class TNetClientBaseOpt { ncboExceptionOnConnectError, ncboExceptionOnWrite };
using enum TNetClientBaseOpt;
using TNetClientBaseOpts = TEnumSet<TNetClientBaseOpt>;

enum class TGetConnectedExOpt { gcoLastReadDateTimeTest };
using enum TGetConnectedExOpt;
using TGetConnectedExOpts = TEnumSet<TGetConnectedExOpt>;

enum class TGetIPType { gitRemote, gitLocal };
using enum TGetIPType;

enum class TIPVersion { ipvNone, ipvIPv4, ipvIPv6 };
using enum TIPVersion;

// Error numbers of the network layer (texts live in the error table).
namespace net_err {
inline constexpr int32_t kInfo = 1;
inline constexpr int32_t kPlatformConnection = 4;
inline constexpr int32_t kConnectionThread = 101;
inline constexpr int32_t kSwitchOrWrite = 105;
inline constexpr int32_t kReadNotConnected = 138;
inline constexpr int32_t kReadGeneral = 139;
inline constexpr int32_t kReadException = 140;
inline constexpr int32_t kMaxConnections = 144;
inline constexpr int32_t kReadTooMuch = 162;
inline constexpr int32_t kReadReset = 164;
inline constexpr int32_t kReadClosed = 801;
inline constexpr int32_t kReadTimeout = 802;
}  // namespace net_err

// A port is valid in 1..65535; tested on a wide integer so that 0, negatives and values
// above 65535 fail.
constexpr bool IsValidPort(int64_t port) {
  return port >= 1 && port <= 65535;
}

TAVRO_EXCEPTION_CLASS(ENetBase, ERQBase);
TAVRO_EXCEPTION_CLASS(ENetCannotChangePortWhenActive, ENetBase);
TAVRO_EXCEPTION_CLASS(ENetNotSupported, ENetBase);
TAVRO_EXCEPTION_CLASS(ENetBindError, ENetBase);
// The peer closed the connection in an orderly way.
TAVRO_EXCEPTION_CLASS(ENetConnClosedGracefully, ENetBase);
