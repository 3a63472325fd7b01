#include "ui/window/tavro_dsp_frm.h"

#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QGestureEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "app/display_servers.h"
#include "app/media/media_page.h"
#include "app/settings/color_presets.h"
#include "app/settings/settings_store.h"
#include "infra/files/app_paths.h"
#include "infra/files/form_loader.h"
#include "infra/log/app_log.h"
#include "infra/log/log_stderr.h"
#include "infra/text/translation.h"
#include "ui/payment/payment_qr_widget.h"
#include "ui/qt_message_box.h"
#include "ui/qt_text_measurer.h"
#include "ui/qt_ui_dispatcher.h"
#include "ui/sale/sale_view.h"
#include "ui/settings/design_menu.h"
#include "ui/settings/settings_page.h"
#include "ui/window/display_kiosk.h"
#include "ui/window/form_placement_qt.h"
#include "ui/window/media_view.h"

namespace {

constexpr int kBoxMargin = 12;
constexpr int kCornerButtonSize = 65;
constexpr int kResizeGripSize = 40;
constexpr int kSplitterHeight = 6;
constexpr int kMinBandHeight = 20;

QColor ToQColor(TAlphaColor c) {
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

void SetFill(QWidget* w, TAlphaColor c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(c));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void SetTextColor(QLabel* label, TAlphaColor c) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, ToQColor(c));
  label->setPalette(pal);
}

// Glow: softness 0.4 and opacity 0.9 of the design, as a blur around the glyphs.
void SetGlow(QGraphicsDropShadowEffect* glow, TAlphaColor c) {
  QColor color = ToQColor(c);
  color.setAlphaF(color.alphaF() * 0.9);
  glow->setColor(color);
  glow->setOffset(0, 0);
  glow->setBlurRadius(12);
}

QLabel* MakeText(QWidget* parent, int designSize) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(designSize);
  label->setFont(font);
  return label;
}

QString ShownText(const std::string& text) {
  // Stored with CR LF; Qt breaks lines on LF alone.
  return QString::fromStdString(text).replace("\r\n", "\n");
}

}  // namespace

// The media page's browser inside its slot wb1: the slot is shown and hidden with the
// browser, so wb1 stands for the browser (hidden while no media is shown) and covers the
// items area only while it shows something.
class TMediaSlot : public IMediaView {
 public:
  TMediaSlot(TMediaView& view, QWidget* slot) : fView(view), fSlot(slot) {}
  void SetHtml(const std::string& html, const std::string& baseUrl) override {
    fView.SetHtml(html, baseUrl);
  }
  void NavigateFile(const std::string& path) override { fView.NavigateFile(path); }
  void NavigateUrl(const std::string& url) override { fView.NavigateUrl(url); }
  // Shown as far as the window is concerned (also before the window itself is shown).
  bool IsVisible() const override { return !fSlot->isHidden(); }
  void SetVisible(bool visible) override {
    if (!visible) {
      fView.SetVisible(false);
      fSlot->hide();
      return;
    }
    if (QWidget* area = fSlot->parentWidget()) fSlot->setGeometry(area->rect());
    fSlot->show();
    fSlot->raise();
    fView.SetVisible(true);
  }

 private:
  TMediaView& fView;
  QWidget* fSlot;
};

TTavroDspFrm::TTavroDspFrm(TDisplaySettings settings, TTavroDspFrmOptions options, QWidget* parent)
    : QWidget(parent), fInitialSettings(std::move(settings)), fOptions(std::move(options)) {
  FormCreate();
}

TTavroDspFrm::~TTavroDspFrm() {
  FormDestroy();
}

TMessageBoxService& TTavroDspFrm::Messages() {
  return fOptions.MessageBox ? *fOptions.MessageBox
                             : static_cast<TMessageBoxService&>(*fMessageBox);
}

void TTavroDspFrm::FormCreate() {
  // The settings and data folders may be new (a first run, a test's own folder).
  ForceDir(LocalDataDir(), false);
  ForceDir(SettingsDir(), false);
  fMeasurer = std::make_unique<TQtTextMeasurer>();
  fMessageBox = std::make_unique<TQtMessageBox>(this);
  fDispatcher = std::make_unique<TQtUiDispatcher>();
  BuildWidgets();
  CreateController();
  CreateDesignMenu();
  rctnglMoveRB->hide();  // the resize grip is invisible and only active in design mode
  fController->HideCornerButtons();
  CreateServers();
  ShowStartPage();
  LoadSettings();
  ApplyWindowSettings();
  CreateMediaView();
  wb1->hide();
  LayoutItemsArea();
  if (fOptions.Kiosk)  // after the placement was read
    fKiosk = std::make_unique<TDisplayKiosk>(this, fFormPlacement.get(), fController->Settings(),
                                             fOptions.Overrides);
  ScheduleServerStart();
#if QT_CONFIG(sessionmanager)
  // The desktop session ends: close at once, saved, without a question nobody would answer.
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { CloseFor("the end of the desktop session"); });
#endif
}

void TTavroDspFrm::CreateController() {
  // Fresh values; the settings file is read by LoadSettings.
  fController = std::make_unique<TDisplayController>(*this, *fMeasurer, Messages());
  if (fOptions.Clock) fController->SetClock(fOptions.Clock);
  fController->btnTDSettingsHideAt = 0;
  fController->RT_LastMediaShowTrigger = tsNotSet;
}

void TTavroDspFrm::CreateServers() {
  // The discovery port is not stored: the constructor's value or the command line's.
  fController->Settings().DiscoveryPort =
      fOptions.Overrides.DiscoveryPort.value_or(fInitialSettings.DiscoveryPort);
  fController->CreateServers(*fDispatcher, fOptions.SecurityFile.empty()
                                               ? SettingsDir() + kSecurityFileName
                                               : fOptions.SecurityFile);
}

void TTavroDspFrm::ShowStartPage() {
  CreateFormLoader();
  tbc1->setCurrentWidget(tbtmSysMain);
  fController->SetStartupText(TavTr("TTavroDspFrm", kStartupText));
  fController->ShowItemsText("");
  // Colour preset 1: the "current" colours the settings file's defaults refer to.
  ApplyColorPreset(1);
}

void TTavroDspFrm::ApplyWindowSettings() {
  // Without the title-bar switch the window has no border at all.
  if (!fController->Settings().WinShowTitleBar) fFormPlacement->SetBorderStyle(bsNone);
  fController->DisplayActualFullLineWidth = 0;
  fController->ItemsActualFullLineWidth = 0;
  fController->InitLineGeometry();
  SetDisplayHeight(int_display_height);
}

void TTavroDspFrm::ScheduleServerStart() {
  // Once the window exists and the event loop runs. A single-shot timer on the UI thread
  // stands in for a sleeping helper thread: same effect, and nothing can outlive the window.
  if (fOptions.DelayedServerStart)
    QTimer::singleShot(10, this, [this] { fController->DelayedStart(); });
  tmr1->start();  // the pole display's timer runs only while it animates (SetPoleTicking)
}

void TTavroDspFrm::FormDestroy() {
  if (fDestroyed) return;
  fDestroyed = true;
  tmr1->stop();
  fPoleTimer->stop();
  tavdsputils.reset();  // the design menu with its colour chooser and picker
  fController->btnTDSettingsHideAt = 0;
  SaveSettings();  // while the window still has its geometry
  fKiosk.reset();  // screen saver released, cursor back
  // Servers stop before anything they hand work to is freed.
  fController->DestroyServers();
  fController->SetMediaPage(nullptr);
}

void TTavroDspFrm::CreateFormLoader() {
  fFormPlacement = std::make_unique<TQtFormPlacement>(this, "TavroDspFrm");
  fFormLoader = std::make_unique<TFormLoader>();
}

void TTavroDspFrm::LoadSettings() {
  TDisplaySettings& s = fController->Settings();
  if (fOptions.UseSettingsFile) {
    // Keys missing from the file take the built-in defaults, the "current" ones (band
    // height, colours of preset 1) from the window as it is now.
    TDisplaySettings fresh;
    fresh.Colors = s.Colors;
    fresh.DisplayHeight = int_display_height;
    fresh.DiscoveryPort = s.DiscoveryPort;
    s = fresh;
    fSettingsFile = fOptions.SettingsFile.empty() ? ::SettingsFileName() : fOptions.SettingsFile;
    std::string readError;
    ::LoadSettings(s, fSettingsFile, MakeSettingsPlacement(*fFormLoader, *fFormPlacement),
                   &readError);
    ReportSettingsReadError(readError);
  } else {
    uint16_t discoveryPort = s.DiscoveryPort;
    s = fInitialSettings;
    s.DiscoveryPort = discoveryPort;
  }
  fFileSettings = s;
  ApplyDisplayCmdOverrides(fOptions.Overrides, s);
  // The band height follows in ApplyWindowSettings (InitLineGeometry); the item-line count and the
  // service codes are read from the settings by the document handling.
  int_display_height = s.DisplayHeight;
  PaintColors(s.Colors);
  setWindowFlag(Qt::WindowStaysOnTopHint, s.AlwaysOnTop);
}

void TTavroDspFrm::KeepDialogsAbove() {
  // The web view's first appearance re-creates the window's native surface, which puts it
  // over an open message box when no window manager keeps dialogs above their owner (a kiosk
  // session): the box must stay where the operator sees it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
    modal->raise();
}

void TTavroDspFrm::ReportSettingsReadError(const std::string& reason) {
  if (reason.empty()) return;
  // Shown once (and so also written to stderr), after the window is up; the file itself is
  // kept (only a real save moves it aside).
  const std::string text = TavTr("TTavroDspFrm", kSettingsUnreadableText) + reason;
  QTimer::singleShot(0, this, [this, text] { Messages().ShowErrorMessage(text); });
}

bool TTavroDspFrm::SaveSettings() {
  TDisplaySettings& s = fController->Settings();
  // Widget state into the settings: the band's height as set, the window's stay-on-top
  // style. Colours, switches and the item-line count are kept in the settings themselves.
  s.DisplayHeight = rctnglmain->minimumHeight();
  s.AlwaysOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (fSettingsFile.empty()) return true;
  const TDisplaySettings out = SettingsForFile(s, fFileSettings, fOptions.Overrides);
  if (!::SaveSettings(out, fSettingsFile, MakeSettingsPlacement(*fFormLoader, *fFormPlacement)))
    return false;
  fFileSettings = out;
  return true;
}

void TTavroDspFrm::CreateMediaView() {
  fMediaView = std::make_unique<TMediaView>(wb1);
  fMediaSlot = std::make_unique<TMediaSlot>(*fMediaView, wb1);
  fMediaPage = std::make_unique<TMediaPage>(*fMediaSlot);
  fController->SetMediaPage(fMediaPage.get());
}

void TTavroDspFrm::ApplyColorPreset(int n) {
  if (::ApplyColorPreset(n, fController->Settings().Colors))
    PaintColors(fController->Settings().Colors);
}

void TTavroDspFrm::SetColors(const TDisplayColors& colors) {
  fController->Settings().Colors = colors;
  PaintColors(colors);
}

void TTavroDspFrm::BuildWidgets() {
  setWindowTitle(QCoreApplication::translate("TTavroDspFrm", kWindowCaption));
  setObjectName("TavroDspFrm");
  resize(799, 567);

  tmr1 = new QTimer(this);
  tmr1->setInterval(1000);
  connect(tmr1, &QTimer::timeout, this, [this] {
    tmr1Timer();
    KeepDialogsAbove();
  });
  fPoleTimer = new QTimer(this);
  fPoleTimer->setInterval(kPoleTickMs);
  connect(fPoleTimer, &QTimer::timeout, this, [this] { fController->PoleTick(); });

  auto* rootLayout = new QVBoxLayout(this);
  rootLayout->setContentsMargins(0, 0, 0, 0);
  tbc1 = new QStackedWidget(this);
  rootLayout->addWidget(tbc1);

  tbtmSysMain = new QWidget(tbc1);
  auto* mainLayout = new QVBoxLayout(tbtmSysMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);

  rctnglmain = new QWidget(tbtmSysMain);
  rctnglmain->setObjectName("rctnglmain");
  rctnglmain->setFixedHeight(static_cast<int>(kDefaultDisplayHeight));
  rctnglDisplay = new QWidget(rctnglmain);
  rctnglDisplay->setAttribute(Qt::WA_TransparentForMouseEvents);
  txtDisplay = MakeText(rctnglDisplay, 48);
  glwfct1 = new QGraphicsDropShadowEffect(txtDisplay);
  txtDisplay->setGraphicsEffect(glwfct1);

  spl1 = new QWidget(tbtmSysMain);
  spl1->setFixedHeight(kSplitterHeight);
  spl1->setCursor(Qt::SizeVerCursor);
  spl1->hide();

  rctnglmulti = new QWidget(tbtmSysMain);
  rctnglmulti->setObjectName("rctnglmulti");
  rctnglItems = new QWidget(rctnglmulti);
  rctnglItems->setAttribute(Qt::WA_TransparentForMouseEvents);
  txtItems = MakeText(rctnglItems, 18);
  glwfct2 = new QGraphicsDropShadowEffect(txtItems);
  txtItems->setGraphicsEffect(glwfct2);
  wb1 = new QWidget(rctnglmulti);
  wb1->setObjectName("wb1");
  wb1->setFocusPolicy(Qt::NoFocus);
  fPaymentQr = new TPaymentQrWidget(rctnglmulti);  // above wb1: created after it

  mainLayout->addWidget(rctnglmain);
  mainLayout->addWidget(spl1);
  mainLayout->addWidget(rctnglmulti, 1);
  tbc1->addWidget(tbtmSysMain);

  tbtmSysSettings = fSettingsPage = new TSettingsPage(*this, tbc1);
  tbc1->addWidget(tbtmSysSettings);

  btnTDSettings = new QToolButton(this);
  btnTDSettings->setObjectName("btnTDSettings");
  btnTDSettings->setText(QString::fromUtf8("…"));
  btnTDSettings->setGeometry(5, 5, kCornerButtonSize, kCornerButtonSize);
  connect(btnTDSettings, &QToolButton::clicked, this, [this] { btnTDSettingsClick(); });
  btnTDCloseApp = new QToolButton(this);
  btnTDCloseApp->setObjectName("btnTDCloseApp");
  btnTDCloseApp->setText("<<");
  connect(btnTDCloseApp, &QToolButton::clicked, this, [this] { btnTDCloseAppClick(); });

  rctnglMoveRB = new QWidget(this);
  rctnglMoveRB->setCursor(Qt::SizeFDiagCursor);
  rctnglMoveRB->setAttribute(Qt::WA_TranslucentBackground);

  for (QWidget* w : {rctnglmain, rctnglmulti, spl1, rctnglMoveRB}) w->installEventFilter(this);
  for (QWidget* w : {rctnglmain, rctnglmulti}) w->grabGesture(Qt::TapAndHoldGesture);
  LayoutCorner();
}

void TTavroDspFrm::PaintColors(const TDisplayColors& colors) {
  SetFill(rctnglmain, colors.DisplayFillColor);
  SetTextColor(txtDisplay, DimmedTextColor(colors.DisplayTextColor, fDisplayBrightness));
  SetGlow(glwfct1, colors.DisplayTextGlowColor);
  SetFill(rctnglmulti, colors.ItemsFillColor);
  SetTextColor(txtItems, colors.ItemsFontColor);
  SetGlow(glwfct2, colors.ItemsFontGlowColor);
  if (fSaleView) fSaleView->SetColors(colors);
}

void TTavroDspFrm::SetDisplayBrightness(int percent) {
  fDisplayBrightness = percent;
  SetTextColor(txtDisplay,
               DimmedTextColor(fController->Settings().Colors.DisplayTextColor, percent));
}

void TTavroDspFrm::SetPoleTicking(bool on) {
  if (fDestroyed || on == fPoleTimer->isActive()) return;
  if (on)
    fPoleTimer->start();
  else
    fPoleTimer->stop();
}

void TTavroDspFrm::SetDisplayHeight(double height) {
  int_display_height = height;
  rctnglmain->setFixedHeight(std::max(kMinBandHeight, static_cast<int>(std::lround(height))));
}

void TTavroDspFrm::LayoutBand() {
  rctnglDisplay->setGeometry(
      rctnglmain->rect().adjusted(kBoxMargin, kBoxMargin, -kBoxMargin, -kBoxMargin));
}

void TTavroDspFrm::LayoutItemsArea() {
  rctnglItems->setGeometry(
      rctnglmulti->rect().adjusted(kBoxMargin, kBoxMargin, -kBoxMargin, -kBoxMargin));
  wb1->setGeometry(rctnglmulti->rect());
  if (fSaleView) fSaleView->setGeometry(rctnglmulti->rect());
  LayoutPaymentCode();
}

void TTavroDspFrm::LayoutCorner() {
  btnTDCloseApp->setGeometry(width() - kCornerButtonSize - 5, 5, kCornerButtonSize,
                             kCornerButtonSize);
  rctnglMoveRB->setGeometry(width() - kResizeGripSize, height() - kResizeGripSize, kResizeGripSize,
                            kResizeGripSize);
  btnTDSettings->raise();
  btnTDCloseApp->raise();
  rctnglMoveRB->raise();
}

void TTavroDspFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutCorner();
  if (fController) fController->FitTextLayout();  // FormResize
}

void TTavroDspFrm::closeEvent(QCloseEvent* event) {
  if (!fDestroyed && fCloseReason.empty() && event->spontaneous()) {
    // The window manager's close (Alt+F4, the title bar) is a person at the screen, like "<<":
    // ask. Signals and the session end come through CloseFor and close at once.
    event->ignore();
    AskToClose("the window manager");
    return;
  }
  if (!fDestroyed) {
    AppLog(nullptr, 0,
           "Display closing, asked by " +
               (fCloseReason.empty() ? std::string("the program") : fCloseReason));
  }
  FormDestroy();
  QWidget::closeEvent(event);
}

void TTavroDspFrm::OpenSettingsPage() {
  fController->HideMedia();
  fSettingsPage->FillSettingsPage();
  tbc1->setCurrentWidget(tbtmSysSettings);
  SetCornerButtonsVisible(false);
}

void TTavroDspFrm::CloseSettingsPage() {
  try {
    fController->RestartServer();
  } catch (const std::exception& e) {
    // The discovery responder may fail to bind (a second display on this computer); the
    // data server keeps running. Shown like any error, never thrown through the event loop.
    AppLogException(e, "RestartServer", 0);
    Messages().ShowErrorMessage(e.what());
  }
  tbc1->setCurrentWidget(tbtmSysMain);
  if (fDesignMode) fController->ShowCornerButtons();  // the design menu's way back
  fController->FitTextLayout();
}

void TTavroDspFrm::CloseFor(const std::string& who) {
  if (fCloseReason.empty()) fCloseReason = who;
  close();
}

void TTavroDspFrm::AskToClose(const std::string& who) {
  if (fDestroyed) return;
  fSettingsPage->Question().Ask(
      TavTr("TTavroDspFrm", kCloseQuestion),
      [this, who](bool yes) {
        if (!yes) return;
        // After the box has finished closing, outside its signal.
        QTimer::singleShot(0, this, [this, who] { CloseFor(who); });
      },
      false);
}

QString TTavroDspFrm::DisplayLabelText() const {
  return txtDisplay->text();
}
QString TTavroDspFrm::ItemsLabelText() const {
  return txtItems->text();
}
int TTavroDspFrm::DisplayFontPixelSize() const {
  return txtDisplay->font().pixelSize();
}
int TTavroDspFrm::ItemsFontPixelSize() const {
  return txtItems->font().pixelSize();
}
bool TTavroDspFrm::CornerButtonsShown() const {
  return !btnTDSettings->isHidden();
}
bool TTavroDspFrm::SettingsPageActive() const {
  return tbc1->currentWidget() == tbtmSysSettings;
}

// --- TDisplayView ---

void TTavroDspFrm::SetDisplayText(const std::string& text) {
  txtDisplay->setText(ShownText(text));
}

void TTavroDspFrm::SetItemsText(const std::string& text) {
  txtItems->setText(ShownText(text));
}

TBoxSize TTavroDspFrm::DisplayBoxSize() {
  return {static_cast<float>(rctnglDisplay->width()), static_cast<float>(rctnglDisplay->height())};
}

TBoxSize TTavroDspFrm::ItemsBoxSize() {
  return {static_cast<float>(rctnglItems->width() - PaymentCodeReservedWidth()),
          static_cast<float>(rctnglItems->height())};
}

TFontSpec TTavroDspFrm::DisplayFont() {
  return {txtDisplay->font().family().toStdString(),
          static_cast<float>(txtDisplay->font().pixelSize())};
}

TFontSpec TTavroDspFrm::ItemsFont() {
  return {txtItems->font().family().toStdString(),
          static_cast<float>(txtItems->font().pixelSize())};
}

void TTavroDspFrm::SetDisplayFontSize(float size) {
  QFont f = txtDisplay->font();
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  txtDisplay->setFont(f);
}

void TTavroDspFrm::SetItemsFontSize(float size) {
  QFont f = txtItems->font();
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  txtItems->setFont(f);
}

void TTavroDspFrm::PlaceDisplayText(const TTextPlacement& p) {
  txtDisplay->setGeometry(static_cast<int>(std::floor(p.X)), static_cast<int>(p.Y),
                          static_cast<int>(std::ceil(p.Width)), static_cast<int>(p.Height));
}

void TTavroDspFrm::PlaceItemsText(const TTextPlacement& p) {
  txtItems->setGeometry(static_cast<int>(std::floor(p.X)), static_cast<int>(p.Y),
                        static_cast<int>(std::ceil(p.Width)), static_cast<int>(p.Height));
}

void TTavroDspFrm::SetCornerButtonsVisible(bool visible) {
  // Not over the settings page: "…" would refill it and drop typed changes, "<<" would end
  // the display past the page's save question.
  if (SettingsPageActive()) visible = false;
  btnTDSettings->setVisible(visible);
  btnTDCloseApp->setVisible(visible);
}

void TTavroDspFrm::ShowMediaPage() {
  // Only without a media page (none is set once the window exists): nothing to show.
}

void TTavroDspFrm::HideMediaPage() {
  if (fMediaSlot)
    fMediaSlot->SetVisible(false);
  else
    wb1->hide();
}
