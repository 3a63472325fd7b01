/*
 * Makes and checks bearer tokens. A token is kBearerTokenPrefix followed by the access code,
 * passed through SecuredTextEncode. A request is accepted when its decoded text matches the
 * decoded text of any stored token, ignoring ASCII case.
 */
#include "infra/bearer_token.h"

#include "infra/code_page.h"
#include "infra/secured_text.h"

std::string BearerTokenText(std::string_view accessCode) {
  std::string text(kBearerTokenPrefix);
  text += accessCode;
  return text;
}

std::string MakeBearerToken(std::string_view accessCode) {
  return SecuredTextEncode(BearerTokenText(accessCode));
}

std::optional<std::string> DecodeBearerToken(std::string_view token) {
  return SecuredTextDecode(token);
}

bool BearerTokenAccepted(std::string_view requestToken,
                         const std::vector<std::string>& storedTokens) {
  const auto request = DecodeBearerToken(requestToken);
  if (!request) return false;
  for (const auto& stored : storedTokens) {
    const auto text = DecodeBearerToken(stored);
    if (text && AsciiIEquals(*text, *request)) return true;
  }
  return false;
}
