#pragma once
// The well-known error numbers (texts in resources/errors/rqerrors.txt), one name each for
// every layer.
#include <cstdint>

inline constexpr int32_t kErrInfo = 1;
inline constexpr int32_t kErrKeyNotParsed = 2;
inline constexpr int32_t kErrGeneral = 4;
inline constexpr int32_t kErrUnknown = 5;
inline constexpr int32_t kErrApplication = 101;  // also a connection's thread failing
inline constexpr int32_t kErrAborted = 104;
inline constexpr int32_t kErrIO = 105;  // file, bind or socket write
inline constexpr int32_t kErrFileAccess = 114;
inline constexpr int32_t kErrReadNotConnected = 138;
inline constexpr int32_t kErrReadGeneral = 139;
inline constexpr int32_t kErrReadException = 140;
inline constexpr int32_t kErrCannotConnect = 144;  // also the connection limit
inline constexpr int32_t kErrReadTooMuch = 162;
inline constexpr int32_t kErrConnectionReset = 164;
inline constexpr int32_t kErrConnectionClosed = 801;
inline constexpr int32_t kErrReadTimeout = 802;
