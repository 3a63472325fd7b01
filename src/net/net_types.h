#pragma once
// Small shared vocabulary of the network layer: option sets, result enums, the port validity
// rule and the layer's exception classes.
#include <cstdint>
#include <string>
#include <vector>

#include "infra/enum_set.h"
#include "infra/errors/error_numbers.h"
#include "infra/errors/exception_base.h"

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
