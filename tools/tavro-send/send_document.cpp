#include "send_document.h"

#include "infra/bearer_token.h"
#include "infra/secured_text.h"

std::string BuildSendBearerToken(std::string_view accessCode) {
  return MakeBearerToken(accessCode);
}

std::string BuildSecuredAccessCode(std::string_view accessCode) {
  return SecuredTextEncode(accessCode);
}

std::string BuildDisplayDocument(const TSendDocOptions& options) {
  // Filled in with the display document writer.
  throw ESendUsage("display documents are not available in this build yet");
}
