/*
 * Builds bearer tokens as secured text of the fixed prefix plus an access code, and checks them.
 * Each encode draws fresh salt, so two tokens for one code differ as strings. BearerTokenAccepted
 * therefore decodes the request once and then each stored token, and compares the decoded texts.
 */
#include "infra/secure/bearer_token.h"

#include "infra/secure/secured_text.h"
#include "infra/text/code_page.h"

std::string BearerTokenText(std::string_view accessCode) {
  std::string text(kBearerTokenPrefix);
  text += accessCode;
  return text;
}

std::string MakeBearerToken(std::string_view accessCode, uint32_t key) {
  return SecuredTextEncode(BearerTokenText(accessCode), key);
}

std::optional<std::string> DecodeBearerToken(std::string_view token, uint32_t key) {
  return SecuredTextDecode(token, key);
}

bool BearerTokenAccepted(std::string_view requestToken,
                         const std::vector<std::string>& storedTokens, uint32_t key) {
  const auto request = DecodeBearerToken(requestToken, key);
  if (!request) return false;
  for (const auto& stored : storedTokens) {
    // A stored token that does not decode is skipped, so the remaining stored tokens are still
    // tried.
    const auto text = DecodeBearerToken(stored, key);
    if (text && AsciiIEquals(*text, *request)) return true;
  }
  return false;
}
