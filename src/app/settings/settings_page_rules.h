#pragma once
// The settings page's rules that need no widgets: the access-code field (mask, typing
// filter, apply), the change check and the apply step of the save flow, and the save
// question flow. The Qt page (ui/settings/settings_page) feeds its control values in here.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/settings/display_settings.h"
#include "infra/text/translation.h"

inline constexpr const char* kAccessCodeMask = "***-***";
inline constexpr const char* kSaveSettingsQuestion =
    TAV_TRANSLATE_NOOP("TSettingsPage", "Nastavení bylo změněno, uložit změny?");
inline constexpr const char* kInvalidAccessCodeText =
    TAV_TRANSLATE_NOOP("TSettingsPage", "Neplatný bezpečnostní kód ");
// A settings page left without input this long returns to the main page unsaved.
inline constexpr int kSettingsPageUnattendedMs = 120000;

// Raised by ApplyAccessCodeField; ends the save flow with nothing applied.
class EInvalidAccessCode : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The values of the page's controls that the save question covers.
struct TSettingsPageValues {
  int ServerPort = kDefaultServerPort;  // port box, rounded
  TTDServerMode ServerMode = tdsmUDP;   // server-mode row
  std::string TitlePageUrl;             // media edit
  std::string AccessCodeField;          // access-code field text
};

// Digit 1-9, two digits, "-", digit 1-9, two digits.
bool IsAccessCodeForm(std::string_view text);
// What the field shows while not being edited: the mask when a code is configured.
std::string AccessCodeFieldText(const std::string& configuredCode);
// The field after a keystroke: only digits kept, "-" after the third, at most 7 characters.
std::string FilterAccessCodeTyping(std::string_view text);

// The server-mode row's choices in order, shown as "UDP", "TCP", "HTTPS".
inline constexpr TTDServerMode kServerModeChoices[] = {tdsmUDP, tdsmTCP, tdsmHTTP};
std::string ServerModeChoiceText(TTDServerMode mode);
// The mode of a shown text ("UDP", "TCP", "HTTPS"), tdsmUnknown for other texts.
TTDServerMode ServerModeFromChoiceText(std::string_view text);

// The page's values as FillSettingsPage sets them from the settings.
TSettingsPageValues SettingsPageValuesFrom(const TDisplaySettings& s);
// True when port, server mode, media address or the access-code field differ from the
// settings; an empty code field (no code configured) always counts as a change.
bool SettingsPageChanged(const TSettingsPageValues& page, const TDisplaySettings& s);
// "***-***" keeps the code, empty clears it, a valid code replaces it; anything else raises
// EInvalidAccessCode naming the field text in double quotation marks.
void ApplyAccessCodeField(std::string_view field, std::string& code);
// The access-code field first (it may raise before anything is applied), then mode (as
// chosen on the page: a display in HTTPS mode stays in it unless the person chose another),
// port and media address.
void ApplySettingsPage(const TSettingsPageValues& page, TDisplaySettings& s);

// An asynchronous Yes/No question with Yes preselected; `answered` runs once with the
// answer (a question closed any other way answers No).
class TQuestionService {
 public:
  virtual ~TQuestionService() = default;
  virtual void AskYesNo(const std::string& text, std::function<void(bool yes)> answered) = 0;
};

// ApplySettings: without a change the continuation runs at once; otherwise the save
// question: Yes saves and then continues, unless saving fails (save returns false: the
// flow ends there, the page stays); No continues without saving.
void RunApplySettings(bool changed, TQuestionService& question, const std::function<bool()>& save,
                      const std::function<void()>& continuation);
