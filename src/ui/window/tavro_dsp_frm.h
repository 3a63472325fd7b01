#pragma once
// The customer display window. Thin: the widgets and their events live here, the behaviour in
// TDisplayController (app/), which this window serves as its TDisplayView.
#include <QWidget>
#include <memory>
#include <string>

#include "app/display_controller.h"
#include "app/settings/display_cmd_options.h"
#include "app/settings/display_settings.h"
#include "ui/settings/settings_host.h"

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class QGraphicsDropShadowEffect;
class TQtTextMeasurer;
class TQtUiDispatcher;
class TQtMessageBox;
class TQtFormPlacement;
class TFormLoader;
class TMediaView;
class TMediaPage;
class TMediaSlot;
class TSettingsPage;
class TDesignMenu;
class QGestureEvent;
class TDisplayKiosk;
class TSaleView;
class TPaymentQrWidget;

// Construction choices for tests and tools.
struct TTavroDspFrmOptions {
  // Schedule the first server start 10 ms after creation.
  bool DelayedServerStart = true;
  // Error messages go here instead of message boxes (not owned).
  TMessageBoxService* MessageBox = nullptr;
  // Clock of the corner buttons (default: system clock).
  TClockMs Clock;
  // HTTP security file; empty = SettingsDir + "qpxwsbnc_qcsfcw.wrx".
  std::string SecurityFile;
  // Read the settings (and the window placement) from the settings file at creation and
  // write them back at close. Off: the constructor's settings stand for the file and
  // nothing is written (widget tests, benchmarks).
  bool UseSettingsFile = false;
  // The settings file; empty = SettingsFileName() (SettingsDir + program name + ".ini").
  std::string SettingsFile;
  // Command-line values for mode, port, code and discovery port: they override the loaded
  // settings for this run; SaveSettings writes the file's own values for them back unless
  // they were changed while running.
  TDisplayCmdOverrides Overrides;
  // Input-free time after which the settings page returns to the main page unsaved;
  // 0 = the standard 120 s.
  int SettingsPageUnattendedMs = 0;
  // Chosen screen and full screen, screen kept awake, cursor hiding (the program; widget
  // tests leave it off).
  bool Kiosk = false;
};

// The start-up text of the display band.
inline constexpr const char* kStartupText =
    QT_TRANSLATE_NOOP("TTavroDspFrm", "TAVRO DISPLEJ\r\nČEKÁM NA DATA");
inline constexpr const char* kWindowCaption =
    QT_TRANSLATE_NOOP("TTavroDspFrm", "Tavro displej zákazníka");
// Asked before the display ends from the screen (No preselected: a customer's tap must not
// end it).
inline constexpr const char* kCloseQuestion = QT_TRANSLATE_NOOP("TTavroDspFrm", "Ukončit displej?");
// Shown once at start, followed by the reason, when the settings file cannot be read.
inline constexpr const char* kSettingsUnreadableText =
    QT_TRANSLATE_NOOP("TTavroDspFrm", "Soubor nastavení nelze přečíst, platí výchozí nastavení: ");

class TTavroDspFrm : public QWidget, public TDisplayView, public TSettingsHost {
  Q_OBJECT

 public:
  // `settings` stands for the settings file when options.UseSettingsFile is off; with the
  // file only its (unstored) DiscoveryPort is used.
  explicit TTavroDspFrm(TDisplaySettings settings = {}, TTavroDspFrmOptions options = {},
                        QWidget* parent = nullptr);
  ~TTavroDspFrm() override;

  TDisplayController& Controller() { return *fController; }
  // Error messages: the options' service or modal message boxes.
  TMessageBoxService& Messages() override;

  // Window operations.
  void ProcessReceivedData(std::string_view payload) { fController->ProcessReceivedData(payload); }
  void RestartServer() { fController->RestartServer(); }
  void FitTextLayout() { fController->FitTextLayout(); }
  void ShowCornerButtons() { fController->ShowCornerButtons(); }
  void HideCornerButtons() { fController->HideCornerButtons(); }
  void tmr1Timer() { fController->TimerTick(); }
  void OpenSettingsPage() override;
  void CloseSettingsPage() override;
  // Ends the display at once (signals, the end of the session): saved as at every close, and
  // logged with `who` asked for it.
  void CloseFor(const std::string& who);
  // Ends it from the screen ("<<", the design menu, the window manager's close): asks
  // kCloseQuestion first; Yes closes (logged with `who`), No or no answer in the unattended
  // time keeps the display.
  void AskToClose(const std::string& who) override;
  // Settings page, design mode and window handling (tavro_dsp_frm_design.cpp).
  void ShowSettingsPage(bool open) override;
  void SetDesignMode(bool on) override;
  bool DesignMode() const override { return fDesignMode; }
  void SetAlwaysOnTop(bool on) override;
  bool AlwaysOnTop() const override;
  TWindowShowState ShowState() const override;
  void SetMaximized(bool maximized) override;
  void SetItemLineCount(int lines) override;
  TDisplaySettings& Settings() override { return fController->Settings(); }
  TDisplayServers* Servers() override;
  QWidget* DialogOwner() override { return this; }
  // The widget standing for colour element 1..6 (the colour chooser's sender), or nullptr.
  QWidget* ElementObject(int element) const override;
  TSettingsPage* SettingsPage() const { return fSettingsPage; }
  TDesignMenu* DesignMenu() const { return tavdsputils.get(); }
  QToolButton* SettingsButton() const { return btnTDSettings; }
  QToolButton* CloseButton() const { return btnTDCloseApp; }
  QWidget* ResizeGrip() const { return rctnglMoveRB; }
  QWidget* Splitter() const { return spl1; }
  // Copies the widget state (band height, stay-on-top, colours) into the settings and writes
  // the settings file with the window placement; the settings page calls it when the user
  // saves, the window at close. False (logged) when the file could not be written; true
  // without a settings file.
  bool SaveSettings() override;
  // Colour preset n (1..5; other numbers change nothing) on the six colour elements.
  void ApplyColorPreset(int n) override;
  // Sets and paints the six colours.
  void SetColors(const TDisplayColors& colors) override;
  const std::string& SettingsFile() const { return fSettingsFile; }

  // What tests look at: the texts as shown (line breaks "\n"), font sizes, visibility.
  QString DisplayLabelText() const;
  QString ItemsLabelText() const;
  int DisplayFontPixelSize() const;
  int ItemsFontPixelSize() const;
  bool CornerButtonsShown() const;
  bool SettingsPageActive() const override;
  // wb1: the slot the media page's browser lives in (hidden while no media is shown).
  QWidget* MediaView() const { return wb1; }
  TMediaView* MediaBrowser() const { return fMediaView.get(); }
  TMediaPage* MediaPage() const { return fMediaPage.get(); }
  QWidget* ItemsArea() const { return rctnglmulti; }
  QGraphicsDropShadowEffect* DisplayGlow() const { return glwfct1; }
  QGraphicsDropShadowEffect* ItemsGlow() const { return glwfct2; }
  QTimer* Timer() const { return tmr1; }
  TDisplayKiosk* Kiosk() const { return fKiosk.get(); }
  QWidget* DisplayBand() const { return rctnglmain; }
  QWidget* DisplayBox() const { return rctnglDisplay; }
  QLabel* DisplayLabel() const { return txtDisplay; }
  QLabel* ItemsLabel() const { return txtItems; }
  // The sale view over the items area (null until the first sale is shown).
  TSaleView* SaleView() const { return fSaleView; }
  // The payment QR code (hidden while none is shown).
  TPaymentQrWidget* PaymentQr() const { return fPaymentQr; }
  // Sets the band height (int_display_height); re-fits through the resize.
  void SetDisplayHeight(double height);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void BuildWidgets();
  void LayoutBand();
  void LayoutItemsArea();
  void LayoutCorner();
  // Payment QR code (tavro_dsp_frm_payment.cpp): the top-right corner of the items area.
  void LayoutPaymentCode();
  void PlacePaymentCode();
  bool PaymentCodeInSaleView() const;
  int PaymentCodeReservedWidth() const;
  void PaintColors(const TDisplayColors& colors);
  void btnTDSettingsClick();
  void btnTDCloseAppClick();
  void ControlMouseDown(QWidget* area, QMouseEvent* event);
  void ControlDoubleClick();
  // FormCreate's steps, in their order.
  void CreateController();
  void CreateDesignMenu();  // tavdsputils, and the settings page's helpers
  void CreateServers();
  void ShowStartPage();  // placement loader, main page, start-up text, preset 1
  bool FormGesture(QGestureEvent* event);

  void CreateFormLoader();  // window placement loader
  void LoadSettings();
  void ReportSettingsReadError(const std::string& reason);
  void KeepDialogsAbove();
  void ApplyWindowSettings();  // border, line geometry, band height
  void CreateMediaView();      // the media page's browser in wb1
  void ScheduleServerStart();

  // TDisplayView
  void SetDisplayText(const std::string& text) override;
  void SetItemsText(const std::string& text) override;
  TBoxSize DisplayBoxSize() override;
  TBoxSize ItemsBoxSize() override;
  TFontSpec DisplayFont() override;
  TFontSpec ItemsFont() override;
  void SetDisplayFontSize(float size) override;
  void SetItemsFontSize(float size) override;
  void PlaceDisplayText(const TTextPlacement& p) override;
  void PlaceItemsText(const TTextPlacement& p) override;
  void SetCornerButtonsVisible(bool visible) override;
  bool IsDesignMode() override { return fDesignMode; }
  bool IsSettingsPageActive() override { return SettingsPageActive(); }
  void ShowMediaPage() override;
  void HideMediaPage() override;
  void SetDisplayBrightness(int percent) override;
  void SetPoleTicking(bool on) override;
  void SetSaleView(std::shared_ptr<const TSaleViewModel> model) override;
  void ShowPaymentCode(const std::string& payload, const std::string& caption,
                       const std::string& amountText) override;
  void ClearPaymentCode() override;

  TDisplaySettings fInitialSettings;
  TTavroDspFrmOptions fOptions;
  std::unique_ptr<TQtTextMeasurer> fMeasurer;
  std::unique_ptr<TQtMessageBox> fMessageBox;
  std::unique_ptr<TQtUiDispatcher> fDispatcher;
  std::unique_ptr<TDisplayController> fController;
  std::unique_ptr<TQtFormPlacement> fFormPlacement;
  std::unique_ptr<TFormLoader> fFormLoader;
  std::unique_ptr<TMediaView> fMediaView;
  std::unique_ptr<TMediaSlot> fMediaSlot;
  std::unique_ptr<TMediaPage> fMediaPage;
  std::unique_ptr<TDesignMenu> tavdsputils;
  TSettingsPage* fSettingsPage = nullptr;
  std::unique_ptr<TDisplayKiosk> fKiosk;
  std::string fSettingsFile;       // empty without a settings file
  TDisplaySettings fFileSettings;  // as loaded (before the command-line overrides)
  bool fDesignMode = false;        // not stored; the settings page switches it
  bool fDestroyed = false;
  std::string fCloseReason;  // who asked for the close under way
  double int_display_height = kDefaultDisplayHeight;
  int fSplitterDragY = -1;

  QTimer* tmr1 = nullptr;
  QTimer* fPoleTimer = nullptr;  // pole display: scrolling line, blinking, self-test
  int fDisplayBrightness = 100;  // percent, set by the pole display
  QStackedWidget* tbc1 = nullptr;
  QWidget* tbtmSysMain = nullptr;
  QWidget* tbtmSysSettings = nullptr;
  QWidget* rctnglmain = nullptr;
  QWidget* rctnglDisplay = nullptr;
  QLabel* txtDisplay = nullptr;
  QGraphicsDropShadowEffect* glwfct1 = nullptr;
  QWidget* rctnglmulti = nullptr;
  QWidget* rctnglItems = nullptr;
  QLabel* txtItems = nullptr;
  QGraphicsDropShadowEffect* glwfct2 = nullptr;
  QWidget* wb1 = nullptr;
  TSaleView* fSaleView = nullptr;
  TPaymentQrWidget* fPaymentQr = nullptr;
  QWidget* spl1 = nullptr;
  QToolButton* btnTDSettings = nullptr;
  QToolButton* btnTDCloseApp = nullptr;
  QWidget* rctnglMoveRB = nullptr;
};
