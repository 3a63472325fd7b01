#pragma once
// The library's exception classes that carry an error number, and the conversion of any
// exception into a number and a text for result records.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "infra/errors/exception_base.h"

// The component that raised (may be null); same meaning as a log sender.
using TExceptionSender = const void*;

// Message taken as given.
class ExceptionRQErrorRaw : public ERQBase {
 public:
  ExceptionRQErrorRaw(TExceptionSender aSender, const std::string& aEStr, int32_t aECodI)
      : ERQBase(aEStr), ErrCode(aECodI), ExceptionSender(aSender) {}
  const char* ClassName() const noexcept override { return "ExceptionRQErrorRaw"; }

  int32_t ErrCode;
  TExceptionSender ExceptionSender;

 protected:
  // For descendants that build the message themselves.
  struct TBuilt {};
  ExceptionRQErrorRaw(TBuilt, TExceptionSender aSender, const std::string& message, int32_t aECodI)
      : ERQBase(message), ErrCode(aECodI), ExceptionSender(aSender) {}
};

// Message = ErrorTextFor(aECodI, aEStr).
class ExceptionRQError : public ExceptionRQErrorRaw {
 public:
  ExceptionRQError(TExceptionSender aSender, const std::string& aEStr, int32_t aECodI);
  const char* ClassName() const noexcept override { return "ExceptionRQError"; }
};

// A cancelled operation; converts to number 104.
class ExceptionRQAborted : public ERQBase {
 public:
  ExceptionRQAborted(TExceptionSender aSender, const std::string& aEStr)
      : ERQBase(aEStr), ExceptionSender(aSender) {}
  const char* ClassName() const noexcept override { return "ExceptionRQAborted"; }

  TExceptionSender ExceptionSender;
};

// A library with texts cannot be loaded or is too old.
TAVRO_EXCEPTION_CLASS(EDLLResourceError, ERQBase);

struct TErrorNumberAndText {
  int32_t ErrNr = 0;
  std::string Text;
};

// ExceptionRQError (and the raw form) -> its code and message; ExceptionRQAborted -> 104
// and its message; anything else -> 101 and prefix + class name + " " + message.
TErrorNumberAndText ExceptionToErrorNumberAndText(const std::exception& e,
                                                  std::string_view prefix = {});
