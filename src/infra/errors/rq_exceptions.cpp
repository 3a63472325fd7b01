#include "infra/errors/rq_exceptions.h"

#include "infra/errors/error_texts.h"

ExceptionRQError::ExceptionRQError(TExceptionSender aSender, const std::string& aEStr,
                                   int32_t aECodI)
    : ExceptionRQErrorRaw(TBuilt{}, aSender, ErrorTextFor(aECodI, aEStr), aECodI) {}

TErrorNumberAndText ExceptionToErrorNumberAndText(const std::exception& e,
                                                  std::string_view prefix) {
  // The raw form carries a number too; dropping it for 101 would lose the caller's code.
  if (const auto* rq = dynamic_cast<const ExceptionRQErrorRaw*>(&e)) return {rq->ErrCode, e.what()};
  if (dynamic_cast<const ExceptionRQAborted*>(&e)) return {kErrAborted, e.what()};
  return {kErrApplication, std::string(prefix) + ExceptionClassName(e) + " " + e.what()};
}
