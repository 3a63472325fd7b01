/*
 * Holds the settings page's rules apart from its widgets: the access-code form and typing filter,
 * the server-mode choice texts, and the move of values between TDisplaySettings and
 * TSettingsPageValues. The stored access code never reaches the page; the field shows
 * kAccessCodeMask, and only a field that differs from it counts as a change or is written back.
 * RunApplySettings asks before saving and continues only if nothing changed, the answer is no, or
 * the save succeeded.
 */
#include "app/settings/settings_page_rules.h"

#include <cmath>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsDigit19(char c) {
  return c >= '1' && c <= '9';
}

}  // namespace

bool IsAccessCodeForm(std::string_view t) {
  // Example: "123-456" passes, while "023-456" fails on its first digit.
  return t.size() == 7 && IsDigit19(t[0]) && IsDigit(t[1]) && IsDigit(t[2]) && t[3] == '-' &&
         IsDigit19(t[4]) && IsDigit(t[5]) && IsDigit(t[6]);
}

std::string AccessCodeFieldText(const std::string& configuredCode) {
  return configuredCode.empty() ? std::string() : std::string(kAccessCodeMask);
}

std::string FilterAccessCodeTyping(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (IsDigit(c)) digits += c;
  // Non-digits are dropped and the dash goes after three digits: "12a3456789" gives "123-456", and
  // "1234" gives "123-4".
  if (digits.size() > 3) digits.insert(3, "-");
  if (digits.size() > 7) digits.resize(7);
  return digits;
}

std::string ServerModeChoiceText(TTDServerMode mode) {
  switch (mode) {
    case tdsmTCP:
      return "TCP";
    case tdsmHTTP:
      return "HTTPS";
    default:
      // tdsmUDP and tdsmUnknown both show as UDP.
      return "UDP";
  }
}

TTDServerMode ServerModeFromChoiceText(std::string_view text) {
  for (TTDServerMode mode : kServerModeChoices)
    if (ServerModeChoiceText(mode) == text) return mode;
  return tdsmUnknown;
}

TSettingsPageValues SettingsPageValuesFrom(const TDisplaySettings& s) {
  TSettingsPageValues v;
  v.ServerPort = s.TD_ServerPort;
  v.ServerMode = s.TD_ServerMode == tdsmUnknown ? tdsmUDP : s.TD_ServerMode;
  v.TitlePageUrl = s.TD_TitlePageUrl;
  v.AccessCodeField = AccessCodeFieldText(s.TD_DataSecurityCode);
  return v;
}

bool SettingsPageChanged(const TSettingsPageValues& page, const TDisplaySettings& s) {
  const TTDServerMode stored = s.TD_ServerMode == tdsmUnknown ? tdsmUDP : s.TD_ServerMode;
  return page.ServerPort != s.TD_ServerPort || page.ServerMode != stored ||
         page.TitlePageUrl != s.TD_TitlePageUrl || page.AccessCodeField != kAccessCodeMask;
}

void ApplyAccessCodeField(std::string_view field, std::string& code) {
  // The mask means unchanged and empty means cleared; anything else must be a full code, and on a
  // throw `code` keeps its value.
  if (field == kAccessCodeMask) return;
  if (field.empty()) {
    code.clear();
    return;
  }
  if (!IsAccessCodeForm(field))
    throw EInvalidAccessCode(TavTr("TSettingsPage", kInvalidAccessCodeText) + "\"" +
                             std::string(field) + "\"");
  code = field;
}

void ApplySettingsPage(const TSettingsPageValues& page, TDisplaySettings& s) {
  // The access code goes first so that an invalid one throws before any field of `s` is changed.
  ApplyAccessCodeField(page.AccessCodeField, s.TD_DataSecurityCode);
  s.TD_ServerMode = page.ServerMode == tdsmUnknown ? tdsmUDP : page.ServerMode;
  s.TD_ServerPort = static_cast<uint16_t>(page.ServerPort);
  s.TD_TitlePageUrl = page.TitlePageUrl;
}

void RunApplySettings(bool changed, TQuestionService& question, const std::function<bool()>& save,
                      const std::function<void()>& continuation) {
  if (!changed) {
    continuation();
    return;
  }
  question.AskYesNo(TavTr("TSettingsPage", kSaveSettingsQuestion), [save, continuation](bool yes) {
    // A failed save stops here without running the continuation; "no" continues without saving.
    if (yes && !save()) return;
    continuation();
  });
}
