// The secured-text calls of the settings store, in a unit of their own: secured_text.h and
// display_settings.h both define kDefaultSecuredTextKey and cannot meet in one file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "infra/secured_text.h"

namespace settings_store_detail {

void ApplySecuredTextKey(uint32_t key) {
  SetSecuredTextKey(key);
}
std::string EncodeSecured(std::string_view text) {
  return SecuredTextEncode(text);
}
std::optional<std::string> DecodeSecured(std::string_view text) {
  return SecuredTextDecode(text);
}

}  // namespace settings_store_detail
