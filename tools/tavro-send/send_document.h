#pragma once
// The display document as a cash register writes it, and the secured texts that go with it.
#include <cstdint>
#include <string>
#include <string_view>

#include "send_options.h"

// The complete secured message (XML declaration, envelope, scrambled inner document) for the
// options; the access code travels as secured text under the display's secured-text key.
std::string BuildDisplayDocument(const TSendDocOptions& options, uint32_t key);

// Bearer token for a display in HTTP mode with this access code.
std::string BuildSendBearerToken(std::string_view accessCode, uint32_t key);

// Secured text of the access code: the value of SecuredHash in the display's ini file.
std::string BuildSecuredAccessCode(std::string_view accessCode, uint32_t key);
