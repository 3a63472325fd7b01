#pragma once
// The settings page inside the display window (tbtmSysSettings): the switches and number
// boxes, the server mode, the access-code field and the media address, then the connection
// rows; the save question on leaving; the return to the main page when the page is left
// unattended. The page scrolls by finger drag and opens at its top.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/settings/connection_info.h"
#include "app/settings/settings_page_rules.h"
#include "ui/qt_question.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TPickerRQStyled;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TToggleSwitch;
class TSettingsHost;

class TSettingsPage : public QWidget {
  Q_OBJECT

 public:
  TSettingsPage(TSettingsHost& host, QWidget* parent);
  ~TSettingsPage() override;

  // true: OpenSettingsPage; false: ApplySettings with CloseSettingsPage as the continuation.
  void ShowSettingsPage(bool open);
  // Controls from the settings (the live switches too), code field masked, connection rows.
  void FillSettingsPage();
  bool SettingsPageChanged() const;
  // The save question when something changed, then `continuation` (not after a failed save).
  void ApplySettings(const std::function<void()>& continuation);
  // False (error shown, nothing applied or written) for an invalid access code.
  bool SaveSettingsPage();
  // Raises EInvalidAccessCode before anything is applied.
  void ApplySettingsPage();
  void SetAccessCodeEditing(bool editing);
  TSettingsPageValues PageValues() const;
  void RefreshConnectionRows();

  // Input-free time after which the page returns to the main page unsaved.
  void SetUnattendedTimeout(int ms);
  // Closes the picker and colour chooser of the window (set by the window).
  void SetCloseTransient(std::function<void()> f) { fCloseTransient = std::move(f); }
  TQtQuestion& Question() { return fQuestion; }

  // Controls (tests and the screenshot script drive them).
  QToolButton* btnBack = nullptr;
  TToggleSwitch* swtchDesignMode = nullptr;
  TToggleSwitch* swtchAlwaysOnTop = nullptr;
  TToggleSwitch* swtchWinShowTitleBar = nullptr;
  QSpinBox* nmbrbxMultiLinesCount = nullptr;
  QSpinBox* nmbrbxServerPort = nullptr;
  // "Režim serveru": shows the chosen mode, a tap opens the list of the three modes.
  QPushButton* btnServerMode = nullptr;
  QLineEdit* edtServerSecurityCode = nullptr;
  QToolButton* btnEditSecurityCode = nullptr;
  TToggleSwitch* swtchDisplayTavroDemo = nullptr;
  TToggleSwitch* swtchSaleViewRich = nullptr;  // [Settings] SaleView=rich
  QLineEdit* edtTitlePageUrl = nullptr;
  QLabel* lblPayment = nullptr;  // payment QR code: format and masked account
  // [Settings] Language: shows the chosen language's own name, a tap opens the list.
  QPushButton* btnLanguage = nullptr;
  // Caption -> value label of the "Připojení" rows.
  QWidget* ConnectionBox() const { return fConnectionBox; }
  QString ConnectionValue(const QString& caption) const;
  // The same by what the row shows, in any language.
  QString ConnectionValue(TConnectionRowId id) const;
  QScrollArea* ScrollBox() const { return vrtscrlbxSet; }
  TPickerRQStyled* ServerModePicker() const { return fModePicker.get(); }
  // The mode the row shows (chosen, not yet saved).
  TTDServerMode ChosenServerMode() const { return fServerMode; }
  // What a choice in the list does (the picker calls it; tests too).
  void ChooseServerMode(TTDServerMode mode);
  // A language chosen in the list ("cs", "en" …); in force after a restart.
  void ChooseLanguage(const std::string& code);
  TPickerRQStyled* LanguagePicker() const { return fLanguagePicker.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildToolBar(QVBoxLayout* layout);
  void BuildRows();
  QWidget* AddRow(const QString& caption, QWidget* control, bool stretchControl = false);
  void swtchDesignModeSwitch();
  void edtServerSecurityCodeTyping();
  void btnEditSecurityCodeClick();
  void edtTitlePageUrlChangeTracking();
  void UnattendedTimeout();
  void MaskAccessCode(const std::string& configuredCode);
  void ShowServerMode(TTDServerMode mode);
  void btnServerModeClick();
  void btnLanguageClick();

  TSettingsHost& fHost;
  TQtQuestion fQuestion;
  QScrollArea* vrtscrlbxSet = nullptr;
  QWidget* lstSet = nullptr;
  QVBoxLayout* fRows = nullptr;
  QWidget* fConnectionBox = nullptr;
  QTimer* fIdle = nullptr;
  std::function<void()> fCloseTransient;
  std::unique_ptr<TPickerRQStyled> fModePicker;
  std::unique_ptr<TPickerRQStyled> fLanguagePicker;
  TTDServerMode fServerMode = tdsmUDP;
  bool fWatching = false;
};
