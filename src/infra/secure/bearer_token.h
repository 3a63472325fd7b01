#pragma once
// Bearer tokens of the display's HTTP mode: the secured text of a fixed prefix followed by
// the access code. Tokens are salted, so they are compared only after decoding.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/secure/secured_text.h"

inline constexpr std::string_view kBearerTokenPrefix = "lmdpnzfiyruh=";

// The plain text a token carries for an access code: prefix + code.
std::string BearerTokenText(std::string_view accessCode);
// A fresh token (secured text of BearerTokenText) under the secured-text key.
std::string MakeBearerToken(std::string_view accessCode, uint32_t key = kDefaultSecuredTextKey);
// The text a token carries, or nothing when it does not decode.
std::optional<std::string> DecodeBearerToken(std::string_view token,
                                             uint32_t key = kDefaultSecuredTextKey);
// The credential check: the request token must decode, and the first stored (encoded) token
// that decodes to the same text, ASCII letters compared without case, accepts it. Both are
// under `key`.
bool BearerTokenAccepted(std::string_view requestToken,
                         const std::vector<std::string>& storedTokens,
                         uint32_t key = kDefaultSecuredTextKey);
