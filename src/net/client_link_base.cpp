/*
 * Implements counted reads and writes for every connection object on top of the subclass's
 * ReadRaw, WriteRaw and status queries. ReadBytesRaw is the single read step: it catches
 * exceptions and stamps the last-read time. ReadBytesEx repeats that step, appending, until it has
 * an exact count or hits a deadline, and the text, byte and wait-for helpers build on both.
 * WriteBytes can split a range into delayed pieces, and the TCP server link adds validity guards
 * and its own polling loop.
 */
#include "net/client_link_base.h"

#include <algorithm>
#include <limits>

#include "infra/code_page.h"

int64_t NetTickCount64() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

void TNetClientBaseCommonRQ::SetReadTimeoutClient(int32_t ms) {
  fReadTimeoutClient = ms;
  ReadTimeoutChanged(ms);
}

// errNr ends as kErrReadNotConnected before any read, as 0 or whatever ReadRaw sets, or as
// kErrReadException when ReadRaw raised. With ncroReadOnlyAvailable the request shrinks to what is
// buffered: count 100 with 12 buffered asks ReadRaw for 12.
bool TNetClientBaseCommonRQ::ReadBytesRaw(int64_t count, TBytes& data, int64_t& readCount,
                                          int32_t& errNr, TNetClientReadOpts opts,
                                          int32_t timeout) {
  if (!opts.Has(ncroDontClearDataBefore)) data.clear();
  readCount = 0;
  errNr = kErrReadGeneral;
  if (!Connected()) {
    errNr = kErrReadNotConnected;
    return false;
  }
  if (opts.Has(ncroReadOnlyAvailable)) count = std::min(count, AvailableToRead());
  bool ok = false;
  fReadingReadRaw = true;
  errNr = 0;
  try {
    ok = ReadRaw(count, data, timeout, errNr, readCount);
  } catch (const std::exception& e) {
    errNr = kErrReadException;
    LogError("SCRR", e, errNr);
    ok = false;
  } catch (...) {
    errNr = kErrReadException;
    LogError("SCRR", "Exception", "unknown error", errNr);
    ok = false;
  }
  fReadingReadRaw = false;
  // The last-read stamps move whenever bytes arrived, even when ReadRaw reported a failure.
  if (readCount > 0) {
    fLastReadDateTime = std::chrono::system_clock::now();
    fLastReadTick = NetTickCount64();
  }
  return ok;
}

bool TNetClientBaseCommonRQ::ReadBytesEx(int64_t count, TBytes& data, int64_t& readCount,
                                         int32_t& errNr, int32_t timeout) {
  // A negative timeout gives a deadline 4294967295 ms away.
  const int64_t deadline =
      NetTickCount64() + (timeout < 0 ? int64_t{4294967295} : int64_t{timeout});
  errNr = kErrReadGeneral;
  data.clear();
  readCount = 0;
  for (;;) {
    int64_t stepCount = 0;
    // Each step asks only for the remainder and, through ncrdo_clientdefault, appends what is
    // buffered to data, which was cleared once above. For example, count 10 with 4 already read
    // asks for 6 next. A failed step returns with that step's errNr.
    if (!ReadBytesRaw(count - readCount, data, stepCount, errNr, ncrdo_clientdefault, timeout))
      return false;
    readCount += stepCount;
    // A total above count can only come from a ReadRaw that returned more than requested, and it
    // is reported as kErrReadTooMuch.
    if (readCount >= count) {
      if (readCount == count) {
        errNr = 0;
        return true;
      }
      errNr = kErrReadTooMuch;
      return false;
    }
    if (NetTickCount64() > deadline) {
      // A run-out deadline must not leave "no error" behind a failed read.
      errNr = kErrReadTimeout;
      return false;
    }
    SleepMs(1);
  }
}

bool TNetClientBaseCommonRQ::ReadBytes(int64_t count, TBytes& data, int32_t timeout) {
  int64_t readCount = 0;
  int32_t errNr = 0;
  return ReadBytesEx(count, data, readCount, errNr, timeout);
}

bool TNetClientBaseCommonRQ::ReadStrRBEx(int64_t count, std::string& text, int64_t& readCount,
                                         int32_t& errNr, int32_t timeout) {
  TBytes data;
  // The text is converted even when the read failed, so it holds whatever partial bytes arrived.
  bool ok = ReadBytesEx(count, data, readCount, errNr, timeout);
  text = Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  return ok;
}

std::string TNetClientBaseCommonRQ::ReadStrRB(int64_t count, int32_t timeout) {
  std::string text;
  int64_t readCount = 0;
  int32_t errNr = 0;
  ReadStrRBEx(count, text, readCount, errNr, timeout);
  return text;
}

std::string TNetClientBaseCommonRQ::ReadAvailableRB() {
  TBytes data;
  int64_t readCount = 0;
  int32_t errNr = 0;
  // This is a single raw step capped at int32 max, with no retry, so the text may be shorter than
  // what was buffered.
  int64_t count = std::min<int64_t>(AvailableToRead(), std::numeric_limits<int32_t>::max());
  if (count > 0)
    ReadBytesRaw(count, data, readCount, errNr, ncrdo_clientdefault, fReadTimeoutClient);
  return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

TBytes TNetClientBaseCommonRQ::ReadAvailableBytes() {
  TBytes data;
  int64_t count = AvailableToRead();
  if (count < 1) return data;
  // ReadBytes asks for exactly the buffered count. Its result is not checked, so data holds
  // whatever arrived.
  ReadBytes(count, data);
  return data;
}

bool TNetClientBaseCommonRQ::ReadByteEx(uint8_t& value, int32_t& errNr, int32_t timeout) {
  TBytes data;
  int64_t readCount = 0;
  if (!ReadBytesEx(1, data, readCount, errNr, timeout)) return false;
  if (data.empty()) {
    errNr = kErrReadGeneral;
    return false;
  }
  value = data[0];
  return true;
}

uint8_t TNetClientBaseCommonRQ::ReadByte(uint8_t defaultValue) {
  uint8_t value = 0;
  int32_t errNr = 0;
  return ReadByteEx(value, errNr, fReadTimeoutClient) ? value : defaultValue;
}

int TNetClientBaseCommonRQ::ReadDataWaitFor(std::string_view wanted, TBytes& data,
                                            int32_t timeout) {
  const int64_t start = NetTickCount64();
  // Each byte waits at most stepTimeout ms. Timeouts of 0 to 99 are used as they are; any other
  // value, negative ones included, becomes 100. For example, 5000 gives 100 ms steps, and -1 gives
  // 100 ms steps with no overall limit.
  const int32_t stepTimeout = (timeout >= 0 && timeout <= 99) ? timeout : 100;
  for (;;) {
    // Without this a lost connection would spin here for ever when no timeout is given.
    if (!Connected()) return -1;
    uint8_t value = 0;
    int32_t errNr = 0;
    if (ReadByteEx(value, errNr, stepTimeout)) {
      data.push_back(value);
      // data is not cleared first, so bytes it already held count toward the match. An empty
      // wanted never matches, leaving only a timeout or a disconnect to end the loop.
      if (!wanted.empty() && data.size() >= wanted.size() &&
          std::equal(wanted.begin(), wanted.end(), data.end() - wanted.size(),
                     [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
        return 1;
    } else {
      SleepMs(1);
    }
    // Only a non-negative timeout ends the wait with -4.
    if (timeout >= 0 && NetTickCount64() - start >= timeout) return -4;
  }
}

void TNetClientBaseCommonRQ::Flush() {
  TBytes data = ReadAvailableBytes();
  if (!data.empty()) Log(0, "Skipped (Flush) " + std::to_string(data.size()) + " bytes");
}

bool TNetClientBaseCommonRQ::WriteBytes(const TBytes& data, std::string& errText, int64_t length,
                                        int64_t offset) {
  errText.clear();
  if (data.empty()) return true;
  const int64_t size = static_cast<int64_t>(data.size());
  // The offset is clamped into the data, and the length is cut to what remains. With size 10,
  // offset 4 and length 20 or -1, 6 bytes are written from index 4.
  offset = std::clamp<int64_t>(offset, 0, size);
  if (length < 0 || offset + length > size) length = size - offset;
  try {
    if (WritePacketMaxSize > 0) {
      int64_t pos = offset;
      const int64_t end = offset + length;
      while (pos < end) {
        int64_t piece = std::min<int64_t>(WritePacketMaxSize, end - pos);
        // A disconnect or a failed piece ends the loop without raising, and the result is then
        // false.
        if (!Connected() || !WriteRaw(data, piece, pos)) break;
        pos += piece;
        if (pos < size && WritePacketBetweenDelay > 0) SleepMs(WritePacketBetweenDelay);
      }
      return pos >= size;
    }
    if (!Connected()) throw ENetBase("Not connected");
    return WriteRaw(data, length, offset);
  } catch (const std::exception& e) {
    errText = e.what();
    LogError("Write Err [" + ConnectionInfo().GetConInfoServerClient() + "]", e, kErrIO);
    // Exceptions are logged with the connection text and swallowed, unless ncboExceptionOnWrite
    // asks for them to be raised again.
    if (NetClientBaseOpts.Has(ncboExceptionOnWrite)) throw;
    return false;
  }
}

bool TNetClientBaseCommonRQ::WriteStr(std::string_view text, std::string& errText) {
  return WriteBytes(TBytes(text.begin(), text.end()), errText);
}

bool TNetClientBaseCommonRQ::WriteStrRB(std::string_view text, std::string& errText) {
  std::string raw = Utf8ToCp1250(text);
  return WriteBytes(TBytes(raw.begin(), raw.end()), errText);
}

void TNetClientBaseCommonRQ::NotifyClientDisconnected(TNetBaseRQ* sender, std::string_view host) {
  TNetBaseRQ::NotifyClientDisconnected(sender, host);
  // The base logs and fires OnClientDisconnected first; OnClose follows only while fCanCallOnClose
  // is set.
  if (fCanCallOnClose && OnClose) OnClose(this);
}

TCheckAvailableOrCheckDataOnSource TNetClientBaseCommonRQEx::CheckAvailableOrCheckDataOnSource(
    int32_t ATimeout) {
  // Buffered data answers at once without waiting. Any WaitForDataOnSource result other than
  // success or timeout maps to error.
  if (AvailableToRead() >= 1) return cfarodosHasAvailableToRead;
  switch (WaitForDataOnSource(ATimeout)) {
    case cfdosSuccess:
      return cfarodosHasAvailableToRead;
    case cfdosTimeout:
      return cfarodosTimeout;
    default:
      return cfarodosError;
  }
}

TTcpServerClientBaseLinkRQ::TTcpServerClientBaseLinkRQ()
    : fThisThread(std::this_thread::get_id()),
      fThisThreadID(static_cast<uint32_t>(std::hash<std::thread::id>{}(fThisThread))) {
  SetLogDescription("T" + std::to_string(fThisThreadID));
}

bool TTcpServerClientBaseLinkRQ::GetConnectedEx(TGetConnectedExOpts options) {
  if (!LinkValid(true)) return false;
  return QueryConnectedEx(options);
}

void TTcpServerClientBaseLinkRQ::Terminate() {
  if (LinkValid(true)) CloseLink();
}

bool TTcpServerClientBaseLinkRQ::ReadData(int64_t count, TBytes& data, bool onlyAvailable,
                                          bool clearBefore, int32_t& errNr, int64_t& readCount) {
  TNetClientReadOpts opts;
  if (onlyAvailable) opts.Include(ncroReadOnlyAvailable);
  if (!clearBefore) opts.Include(ncroDontClearDataBefore);
  return ReadBytesRaw(count, data, readCount, errNr, opts, fReadTimeoutClient);
}

bool TTcpServerClientBaseLinkRQ::ReadDataEx(int64_t count, TBytes& data, int32_t timeout,
                                            int32_t& errNr, bool logReaded) {
  data.clear();
  const int64_t start = NetTickCount64();
  int64_t total = 0;
  errNr = kErrReadGeneral;
  for (;;) {
    int64_t readCount = 0;
    // Each step reads only what is buffered and appends it to data, which was cleared once above.
    // A failed step ends the loop with its errNr, and a negative timeout waits until count is
    // reached or a read fails.
    if (!ReadData(count - total, data, true, false, errNr, readCount)) break;
    total += readCount;
    if (total >= count) break;
    if (timeout >= 0 && NetTickCount64() - start >= timeout) {
      errNr = kErrReadTimeout;
      break;
    }
    SleepMs(1);
  }
  if (logReaded) Log(0, "Readed " + std::to_string(total));
  // Success means exactly count bytes; a short or over-long total returns false.
  return total == count;
}
