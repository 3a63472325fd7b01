/*
 * Builds the settings page: a toolbar with a back button and a title, above a scrolling column of
 * caption-and-control rows, followed by read-only connection rows. Most switches and the
 * line-count box write their setting straight into the host's settings as they change. Port,
 * server mode, media address and access code are only compared and applied when the page is left,
 * through ApplySettings and its save question. FillSettingsPage loads the controls on each
 * opening. While the page is shown, an application-wide event filter restarts the unattended timer
 * on input and steers the wheel away from unfocused number boxes. When the timer fires, the page
 * closes what is still open and returns to the main page without saving.
 */
#include "ui/settings/settings_page.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <ctime>

#include "app/display_servers.h"
#include "app/message_box.h"
#include "app/payment/payment_settings.h"
#include "app/settings/connection_info.h"
#include "app/settings/display_language.h"
#include "infra/log/app_log.h"
#include "ui/kinetic_scroll.h"
#include "ui/settings/picker_rq_styled.h"
#include "ui/settings/settings_host.h"
#include "ui/settings/settings_widgets.h"
#include "ui/settings/toggle_switch.h"
#include "ui/window/unattended_timeout.h"

namespace {

constexpr int kRowHeight = 56;
constexpr int kCornerButtonReach = 75;  // corner button (65) + its 5 px inset + a gap

}  // namespace

TSettingsPage::TSettingsPage(TSettingsHost& host, QWidget* parent)
    : QWidget(parent), fHost(host), fQuestion(host.DialogOwner()) {
  setObjectName("tbtmSysSettings");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolBar(layout);
  vrtscrlbxSet = new QScrollArea(this);
  vrtscrlbxSet->setObjectName("vrtscrlbxSet");
  vrtscrlbxSet->setWidgetResizable(true);
  vrtscrlbxSet->setFrameShape(QFrame::NoFrame);
  vrtscrlbxSet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  vrtscrlbxSet->setFocusPolicy(Qt::NoFocus);  // Tab walks from the back button to the rows
  lstSet = new QWidget(vrtscrlbxSet);
  lstSet->setObjectName("lstSet");
  fRows = new QVBoxLayout(lstSet);
  fRows->setContentsMargins(0, 0, 0, 0);
  fRows->setSpacing(1);
  vrtscrlbxSet->setWidget(lstSet);
  EnableKineticScroll(vrtscrlbxSet);
  layout->addWidget(vrtscrlbxSet, 1);
  // BuildRows needs lstSet and fRows: every row is parented to lstSet and added to fRows.
  BuildRows();

  // Single-shot: showEvent starts it, input seen by eventFilter restarts it, hideEvent stops it.
  // SetUnattendedTimeout can change its interval.
  fIdle = new QTimer(this);
  fIdle->setSingleShot(true);
  fIdle->setInterval(kSettingsPageUnattendedMs);
  connect(fIdle, &QTimer::timeout, this, [this] { UnattendedTimeout(); });
}

TSettingsPage::~TSettingsPage() {
  // The pickers are destroyed here, in the body, before the QWidget base deletes the page's
  // children. Hiding their popups runs while the page is still complete.
  fModePicker.reset();
  fLanguagePicker.reset();
  // The application-wide filter is removed only when installed, so qApp is not left holding a
  // filter on a destroyed object.
  if (fWatching) qApp->removeEventFilter(this);
}

void TSettingsPage::BuildToolBar(QVBoxLayout* layout) {
  // The corner buttons stay visible on this page: the back button starts right of the
  // settings button and the title ends left of the close button, so neither covers it.
  auto* tlb1 = new QWidget(this);
  tlb1->setObjectName("tlb1");
  // 75 px high: with 5-px margins above and below, the 65-px back button fits exactly.
  tlb1->setFixedHeight(kCornerButtonReach);
  tlb1->setAutoFillBackground(true);
  tlb1->setBackgroundRole(QPalette::Button);
  auto* bar = new QHBoxLayout(tlb1);
  // A 75-px margin on each side keeps the back button right of the settings corner button and the
  // title left of the close button.
  bar->setContentsMargins(kCornerButtonReach, 5, kCornerButtonReach, 5);
  btnBack = new QToolButton(tlb1);
  btnBack->setObjectName("btnBack");
  btnBack->setText(tr("Zpět"));
  btnBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  btnBack->setIconSize(QSize(28, 28));
  btnBack->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btnBack->setFixedSize(65, 65);
  connect(btnBack, &QToolButton::clicked, this,
          [this] { ShowSettingsPage(false); });  // btnBackClick
  auto* title = new QLabel(tr("Nastavení"), tlb1);
  title->setFont(PixelFont(title->font(), 24, true));
  title->setAlignment(Qt::AlignCenter);
  bar->addWidget(btnBack);
  bar->addWidget(title, 1);
  bar->addSpacing(65);  // balances the back button so the title sits in the middle
  layout->addWidget(tlb1);
}

QWidget* TSettingsPage::AddRow(const QString& caption, QWidget* control, bool stretchControl) {
  auto* row = new QWidget(lstSet);
  row->setMinimumHeight(kRowHeight);
  row->setAutoFillBackground(true);
  row->setBackgroundRole(QPalette::Base);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(10, 4, 10, 4);
  l->setSpacing(10);
  auto* label = new QLabel(caption, row);
  label->setFont(PixelFont(label->font(), 18));
  // Screen readers announce a control by the row's label; a group (code field and pencil)
  // names its field, the pencil has a name of its own.
  QWidget* named = control;
  // For a composite control (not a button, spin box, line edit or label), the name goes to the
  // first line edit inside it. The code box thus names edtServerSecurityCode, and the pencil keeps
  // its own text.
  if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QAbstractSpinBox*>(control) &&
      !qobject_cast<QLineEdit*>(control) && !qobject_cast<QLabel*>(control))
    if (auto* edit = control->findChild<QLineEdit*>()) named = edit;
  named->setAccessibleName(caption);
  named->setAccessibleDescription(caption);
  // The buddy links the caption to the named control for mnemonics and screen readers.
  label->setBuddy(named);
  l->addWidget(label);
  // A stretched control takes the rest of the row; otherwise a stretch pushes the control to the
  // right edge.
  if (stretchControl) {
    l->addWidget(control, 1);
  } else {
    l->addStretch();
    l->addWidget(control);
  }
  fRows->addWidget(row);
  return row;
}

void TSettingsPage::BuildRows() {
  // The page's own rows first: at the window's default size they are what a person came
  // for; the read-only connection rows follow.

  swtchDesignMode = new TToggleSwitch(lstSet);
  swtchDesignMode->setObjectName("swtchDesignMode");
  AddRow(tr("Režim návrhu (do restartu)"), swtchDesignMode);
  // Design mode follows the switch at once through the host, not at save time.
  connect(swtchDesignMode, &QAbstractButton::toggled, this, [this] { swtchDesignModeSwitch(); });

  swtchAlwaysOnTop = new TToggleSwitch(lstSet);
  swtchAlwaysOnTop->setObjectName("swtchAlwaysOnTop");
  AddRow(tr("Zobrazit vždy nahoře"), swtchAlwaysOnTop);
  connect(swtchAlwaysOnTop, &QAbstractButton::toggled, this,
          [this](bool on) { fHost.SetAlwaysOnTop(on); });  // swtchAlwaysOnTopSwitch

  swtchWinShowTitleBar = new TToggleSwitch(lstSet);
  swtchWinShowTitleBar->setObjectName("swtchWinShowTitleBar");
  AddRow(tr("Zobrazit horní lištu okna (restart)"), swtchWinShowTitleBar);
  connect(swtchWinShowTitleBar, &QAbstractButton::toggled, this,
          [this](bool on) { fHost.Settings().WinShowTitleBar = on; });

  nmbrbxMultiLinesCount =
      NumberBox(lstSet, kMinMultiLinesCount, kMaxMultiLinesCount, kDefaultMultiLinesCount);
  nmbrbxMultiLinesCount->setObjectName("nmbrbxMultiLinesCount");
  AddRow(tr("Počet řádků položek (15)"), nmbrbxMultiLinesCount);
  // The count is written to the settings as it changes. The main page's lines are laid out again
  // only on save, through SetItemLineCount.
  connect(nmbrbxMultiLinesCount, &QSpinBox::valueChanged, this,
          [this](int n) { fHost.Settings().MultiLinesCount = n; });

  // No handler: the port is only read by PageValues when the page is left. Its range is 1..65534.
  nmbrbxServerPort = NumberBox(lstSet, 1, 65534, kDefaultServerPort);
  nmbrbxServerPort->setObjectName("nmbrbxServerPort");
  AddRow(tr("Port Tavro Display"), nmbrbxServerPort);

  btnServerMode = new QPushButton(lstSet);
  btnServerMode->setObjectName("btnServerMode");
  btnServerMode->setFont(PixelFont(btnServerMode->font(), 24));
  btnServerMode->setMinimumSize(150, 44);
  AddRow(tr("Režim serveru"), btnServerMode);
  connect(btnServerMode, &QPushButton::clicked, this, [this] { btnServerModeClick(); });

  auto* codeBox = new QWidget(lstSet);
  // No wider than field and pencil, so on a wide screen both stay at the right edge.
  codeBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  auto* codeLayout = new QHBoxLayout(codeBox);
  codeLayout->setContentsMargins(0, 0, 0, 0);
  edtServerSecurityCode = new QLineEdit(codeBox);
  edtServerSecurityCode->setObjectName("edtServerSecurityCode");
  // The hint only shapes on-screen keyboards; typed text is still filtered in
  // edtServerSecurityCodeTyping.
  edtServerSecurityCode->setInputMethodHints(Qt::ImhDigitsOnly);
  edtServerSecurityCode->setFont(PixelFont(edtServerSecurityCode->font(), 28));
  edtServerSecurityCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edtServerSecurityCode->setFixedSize(170, 44);
  {
    // Masked, the field is disabled; "***-***" must still read as the stored code in full
    // colour, not as a greyed placeholder.
    QPalette pal = edtServerSecurityCode->palette();
    for (auto role : {QPalette::Text, QPalette::Base, QPalette::WindowText})
      pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
    edtServerSecurityCode->setPalette(pal);
  }
  btnEditSecurityCode = new QToolButton(codeBox);
  btnEditSecurityCode->setObjectName("btnEditSecurityCode");
  btnEditSecurityCode->setText(tr("Upravit bezpečnostní kód"));
  btnEditSecurityCode->setToolButtonStyle(Qt::ToolButtonIconOnly);
  btnEditSecurityCode->setIconSize(QSize(28, 28));
  btnEditSecurityCode->setFixedSize(48, 36);
  btnEditSecurityCode->setAccessibleDescription(tr("Bezpečnostní kód"));
  codeLayout->addWidget(edtServerSecurityCode);
  codeLayout->addWidget(btnEditSecurityCode);
  AddRow(tr("Bezpečnostní kód"), codeBox);
  connect(edtServerSecurityCode, &QLineEdit::textEdited, this,
          [this] { edtServerSecurityCodeTyping(); });
  connect(btnEditSecurityCode, &QToolButton::clicked, this, [this] { btnEditSecurityCodeClick(); });

  swtchDisplayTavroDemo = new TToggleSwitch(lstSet);
  swtchDisplayTavroDemo->setObjectName("swtchDisplayTavroDemo");
  // Checked until FillSettingsPage loads the stored value.
  swtchDisplayTavroDemo->setChecked(true);
  AddRow(tr("Zobrazit Tavro Demo"), swtchDisplayTavroDemo);
  connect(swtchDisplayTavroDemo, &QAbstractButton::toggled, this,
          [this](bool on) { fHost.Settings().DisplayTavroDemo = on; });

  // Live like the demo switch: the next document is shown the chosen way.
  swtchSaleViewRich = new TToggleSwitch(lstSet);
  swtchSaleViewRich->setObjectName("swtchSaleViewRich");
  AddRow(tr("Zobrazit nákup s cenami a platbou"), swtchSaleViewRich);
  connect(swtchSaleViewRich, &QAbstractButton::toggled, this,
          [this](bool on) { fHost.Settings().SaleViewRich = on; });

  edtTitlePageUrl = new QLineEdit(lstSet);
  edtTitlePageUrl->setObjectName("edtTitlePageUrl");
  edtTitlePageUrl->setFont(PixelFont(edtTitlePageUrl->font(), 22));
  edtTitlePageUrl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edtTitlePageUrl->setFixedHeight(44);
  AddRow(tr("Zdroj pro média"), edtTitlePageUrl, true);
  connect(edtTitlePageUrl, &QLineEdit::textEdited, this,
          [this] { edtTitlePageUrlChangeTracking(); });
  // Payment QR code: read-only (the account is set in the ini file, not on a screen any
  // customer can tap).
  lblPayment = new QLabel(lstSet);
  lblPayment->setObjectName("lblPayment");
  lblPayment->setFont(PixelFont(lblPayment->font(), 18));
  lblPayment->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  AddRow(tr("QR platba"), lblPayment, true);
  btnLanguage = new QPushButton(lstSet);
  btnLanguage->setObjectName("btnLanguage");
  btnLanguage->setFont(PixelFont(btnLanguage->font(), 22));
  btnLanguage->setMinimumSize(150, 44);
  // A restart: every text already built (band, pages, menu) would otherwise mix languages.
  AddRow(tr("Jazyk (restart)"), btnLanguage);
  connect(btnLanguage, &QPushButton::clicked, this, [this] { btnLanguageClick(); });
  // Connection rows (read-only), filled when the page opens.
  auto* header =
      new QLabel(QCoreApplication::translate("TConnectionInfo", kConnectionGroupCaption), lstSet);
  header->setObjectName("connectionHeader");
  header->setFont(PixelFont(header->font(), 20, true));
  header->setContentsMargins(10, 14, 10, 4);
  fRows->addWidget(header);
  fConnectionBox = new QWidget(lstSet);
  fConnectionBox->setObjectName("connectionBox");
  auto* cl = new QVBoxLayout(fConnectionBox);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(1);
  fRows->addWidget(fConnectionBox);
  fRows->addStretch(1);
  // The settings are not available during construction, so the code is masked with an empty value
  // here. Each opening masks it again with the stored code through SetAccessCodeEditing(false).
  MaskAccessCode(std::string());  // the window's settings do not exist yet
}

void TSettingsPage::RefreshConnectionRows() {
  auto* layout = static_cast<QVBoxLayout*>(fConnectionBox->layout());
  // The old rows are removed on every refresh: takeAt(0) runs until it returns null, and both the
  // row widget and its layout item are deleted.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  TConnectionState st;
  st.HostName = LocalHostName();
  st.Addresses = LocalAddresses();
  st.Now = std::time(nullptr);
  // Without servers the mode, port, failure and security file keep their TConnectionState
  // defaults.
  if (TDisplayServers* servers = fHost.Servers()) {
    st.RunningMode = servers->RunningMode();
    st.RunningPort = servers->RunningPort();
    st.NotRunningReason = servers->LastFailure();
    st.SecurityFile = servers->SecurityFile();
  }
  for (const TConnectionRow& r : ConnectionRows(st)) {
    auto* row = new QWidget(fConnectionBox);
    row->setMinimumHeight(kRowHeight);
    row->setAutoFillBackground(true);
    row->setBackgroundRole(QPalette::AlternateBase);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(10, 4, 10, 4);
    auto* caption = new QLabel(QString::fromStdString(r.Caption), row);
    caption->setFont(PixelFont(caption->font(), 18));
    // The caption and row id are stored as properties so ConnectionValue can find this label.
    // ConnectionValue strips the line breaks the shown text can hold.
    auto* value = new QLabel(BreakFingerprint(QString::fromStdString(r.Value)), row);
    value->setObjectName("connectionValue");
    value->setProperty("caption", QString::fromStdString(r.Caption));
    value->setProperty("rowId", static_cast<int>(r.Id));
    value->setFont(PixelFont(value->font(), 16));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(caption);
    l->addWidget(value, 1);
    layout->addWidget(row);
  }
}

// The first label whose caption matches wins; an empty string means no such row, for instance
// before the page was filled.
QString TSettingsPage::ConnectionValue(const QString& caption) const {
  for (auto* value : fConnectionBox->findChildren<QLabel*>("connectionValue"))
    if (value->property("caption").toString() == caption) return value->text().remove('\n');
  return {};
}

QString TSettingsPage::ConnectionValue(TConnectionRowId id) const {
  for (auto* value : fConnectionBox->findChildren<QLabel*>("connectionValue"))
    if (value->property("rowId").toInt() == id) return value->text().remove('\n');
  return {};
}

void TSettingsPage::ShowSettingsPage(bool open) {
  if (open) {
    fHost.OpenSettingsPage();
    return;
  }
  // Closing hands CloseSettingsPage to ApplySettings as the continuation, so the page closes only
  // when that flow calls it.
  ApplySettings([this] { fHost.CloseSettingsPage(); });
}

void TSettingsPage::FillSettingsPage() {
  AppLogP(nullptr, 0, "Settings page opened");
  const TDisplaySettings& s = fHost.Settings();
  // The live controls stand for their settings: show what is in force.
  QSignalBlocker b1(swtchAlwaysOnTop), b2(swtchWinShowTitleBar), b3(nmbrbxMultiLinesCount),
      b4(swtchDisplayTavroDemo), b5(swtchDesignMode);
  swtchAlwaysOnTop->setChecked(fHost.AlwaysOnTop());
  swtchWinShowTitleBar->setChecked(s.WinShowTitleBar);
  nmbrbxMultiLinesCount->setValue(s.MultiLinesCount);
  swtchDisplayTavroDemo->setChecked(s.DisplayTavroDemo);
  {
    // swtchSaleViewRich is blocked in its own scope, released at the brace.
    QSignalBlocker b(swtchSaleViewRich);
    swtchSaleViewRich->setChecked(s.SaleViewRich);
  }
  swtchDesignMode->setChecked(fHost.DesignMode());
  swtchDesignMode->update();
  // The values the save question covers.
  nmbrbxServerPort->setValue(s.TD_ServerPort);
  // An unknown stored mode is shown and kept as UDP by ShowServerMode.
  ShowServerMode(SettingsPageValuesFrom(s).ServerMode);
  // Each opening starts with the code masked, dropping anything typed last time.
  SetAccessCodeEditing(false);
  edtTitlePageUrl->setText(QString::fromStdString(s.TD_TitlePageUrl));
  lblPayment->setText(QString::fromStdString(PaymentSummaryText(s.Payment)));
  btnLanguage->setText(QString::fromStdString(DisplayLanguageName(s.Language)));
  RefreshConnectionRows();
  // Each opening starts at the top, whatever was scrolled last time.
  if (QScroller::hasScroller(vrtscrlbxSet->viewport()))
    QScroller::scroller(vrtscrlbxSet->viewport())->stop();
  vrtscrlbxSet->verticalScrollBar()->setValue(0);
}

// Only the values covered by the save question; the switches and line count are already in the
// settings.
TSettingsPageValues TSettingsPage::PageValues() const {
  TSettingsPageValues v;
  v.ServerPort = nmbrbxServerPort->value();
  v.ServerMode = fServerMode;
  v.TitlePageUrl = edtTitlePageUrl->text().toStdString();
  v.AccessCodeField = edtServerSecurityCode->text().toStdString();
  return v;
}

bool TSettingsPage::SettingsPageChanged() const {
  return ::SettingsPageChanged(PageValues(), fHost.Settings());
}

void TSettingsPage::ApplySettings(const std::function<void()>& continuation) {
  // The flow gets whether anything differs, the question to ask, the save step and what to do
  // afterwards.
  RunApplySettings(
      SettingsPageChanged(), fQuestion, [this] { return SaveSettingsPage(); }, continuation);
}

void TSettingsPage::ApplySettingsPage() {
  ::ApplySettingsPage(PageValues(), fHost.Settings());
}

bool TSettingsPage::SaveSettingsPage() {
  try {
    ApplySettingsPage();
  } catch (const EInvalidAccessCode& e) {
    // Ends the save flow: nothing applied or written, the page and the typed text stay.
    // The typed text may be a mistyped real code: it stays out of the log.
    AppLog(nullptr, 0, "Settings not saved: invalid access code typed");
    fHost.Messages().ShowErrorMessageLogged(
        e.what(), kInvalidAccessCodeText + std::string("(the typed text is not logged)"));
    // False stops the save flow; the page stays open with the typed text in the field.
    return false;
  }
  // Reached only once the access code was accepted.
  fHost.SetItemLineCount(nmbrbxMultiLinesCount->value());
  ApplySettingsPage();
  fHost.SaveSettings();
  AppLog(nullptr, 0, "Settings page saved");
  return true;
}

void TSettingsPage::SetAccessCodeEditing(bool editing) {
  if (editing) {
    // Editing starts from an empty field, so the stored code is never put into it. The pencil
    // becomes a cross that cancels.
    edtServerSecurityCode->clear();
    edtServerSecurityCode->setEnabled(true);
    edtServerSecurityCode->setReadOnly(false);
    edtServerSecurityCode->setFocus();
    btnEditSecurityCode->setIcon(GlyphIcon(QString::fromUtf8("✕"), 28));  // stoptoolbutton
    btnEditSecurityCode->setProperty("look", "stoptoolbutton");
    btnEditSecurityCode->setText(tr("Zrušit změnu bezpečnostního kódu"));
    return;
  }
  // Leaving editing masks the field again with the stored code, and the typed text is lost.
  MaskAccessCode(fHost.Settings().TD_DataSecurityCode);
}

void TSettingsPage::ShowServerMode(TTDServerMode mode) {
  // tdsmUnknown is replaced by UDP, so fServerMode never holds it and PageValues never reports it.
  fServerMode = mode == tdsmUnknown ? tdsmUDP : mode;
  btnServerMode->setText(QString::fromStdString(ServerModeChoiceText(fServerMode)));
}

void TSettingsPage::btnServerModeClick() {
  if (!fModePicker) {
    fModePicker = std::make_unique<TPickerRQStyled>();
    // Created once. The handler turns the chosen text back into a mode; text that maps to
    // tdsmUnknown is ignored.
    fModePicker->FOnSelect = [this](TPickerRQStyled*, const std::string& text) {
      const TTDServerMode mode = ServerModeFromChoiceText(text);
      // After the picker has closed, like the design menu's choices.
      QTimer::singleShot(0, this, [this, mode] {
        if (mode != tdsmUnknown) ChooseServerMode(mode);
      });
    };
  }
  TPickerRQStyled& p = *fModePicker;
  p.FItems.clear();
  int selected = -1;
  for (TTDServerMode mode : kServerModeChoices) {
    // The current mode's position in kServerModeChoices is preselected, for example 1 for the
    // second choice. It stays -1 if the current mode is not among them.
    if (mode == fServerMode) selected = static_cast<int>(p.FItems.size());
    p.FItems.push_back(ServerModeChoiceText(mode));
  }
  p.FSelectedIndex = selected;
  p.FItemHeight = kRowHeight;
  // The popup is at least as wide as the button it opens from.
  p.FMinPopupWidth = btnServerMode->width();
  p.SelectItem(btnServerMode);
}

void TSettingsPage::btnLanguageClick() {
  if (!fLanguagePicker) {
    fLanguagePicker = std::make_unique<TPickerRQStyled>();
    fLanguagePicker->FOnSelect = [this](TPickerRQStyled*, const std::string& code) {
      QTimer::singleShot(0, this, [this, code] { ChooseLanguage(code); });
    };
  }
  TPickerRQStyled& p = *fLanguagePicker;
  p.FItems.clear();
  p.FSelectedIndex = -1;
  for (const TDisplayLanguage& l : kDisplayLanguages) {
    if (l.Code == fHost.Settings().Language) p.FSelectedIndex = static_cast<int>(p.FItems.size());
    // Entries are "code=native name": the list shows the name and the picker reports the code.
    p.FItems.push_back(std::string(l.Code) + "=" + std::string(l.NativeName));
  }
  p.FOpts = kPickerNameValue;  // the list shows the names, the choice is the code
  p.FItemHeight = kRowHeight;
  p.FMinPopupWidth = btnLanguage->width();
  p.SelectItem(btnLanguage);
}

void TSettingsPage::ChooseLanguage(const std::string& code) {
  const std::string known = DisplayLanguageCode(code);
  // An unknown code gives an empty result and changes nothing. A known one is written to the
  // settings at once, but the label says it takes a restart.
  if (known.empty()) return;
  fHost.Settings().Language = known;
  btnLanguage->setText(QString::fromStdString(DisplayLanguageName(known)));
  AppLogP(nullptr, 0, "Settings page: language " + known + " chosen (after a restart)");
}

void TSettingsPage::ChooseServerMode(TTDServerMode mode) {
  ShowServerMode(mode);
  AppLogP(nullptr, 0,
          "Settings page: server mode " + ServerModeChoiceText(fServerMode) + " chosen");
  // Only HTTP needs the security file, so other modes stop here.
  if (fServerMode != tdsmHTTP) return;
  // Said now, before the save question: otherwise the registers would meet a server that
  // never started.
  std::string securityFile;
  // Without servers the path stays empty and is checked as such.
  if (TDisplayServers* servers = fHost.Servers()) securityFile = servers->SecurityFile();
  const std::string problem = HttpsSecurityFileProblem(securityFile);
  if (!problem.empty()) fHost.Messages().ShowErrorMessage(HttpsUnusableText(problem));
}

void TSettingsPage::MaskAccessCode(const std::string& configuredCode) {
  edtServerSecurityCode->setText(QString::fromStdString(AccessCodeFieldText(configuredCode)));
  // The masked field is disabled and read-only; the palette set in BuildRows keeps it in full
  // colour.
  edtServerSecurityCode->setEnabled(false);
  edtServerSecurityCode->setReadOnly(true);
  btnEditSecurityCode->setIcon(GlyphIcon(QString::fromUtf8("✎"), 28));  // composetoolbutton
  btnEditSecurityCode->setProperty("look", "composetoolbutton");
  btnEditSecurityCode->setText(tr("Upravit bezpečnostní kód"));
}

void TSettingsPage::btnEditSecurityCodeClick() {
  // Leaving the editing state discards what was typed.
  SetAccessCodeEditing(edtServerSecurityCode->isReadOnly());
}

void TSettingsPage::edtServerSecurityCodeTyping() {
  QString text = edtServerSecurityCode->text();
  QString filtered = QString::fromStdString(FilterAccessCodeTyping(text.toStdString()));
  // Nothing changes when the filter keeps the text. Otherwise the text is replaced and the cursor
  // goes to the end. textEdited is not emitted for setText, so this does not run again.
  if (filtered == text) return;
  edtServerSecurityCode->setText(filtered);
  edtServerSecurityCode->setCursorPosition(static_cast<int>(filtered.size()));
}

void TSettingsPage::edtTitlePageUrlChangeTracking() {
  // Typing an address selects it over the built-in page.
  if (edtTitlePageUrl->hasFocus() && !edtTitlePageUrl->text().isEmpty())
    swtchDisplayTavroDemo->setChecked(false);
}

void TSettingsPage::swtchDesignModeSwitch() {
  fHost.SetDesignMode(swtchDesignMode->isChecked());
}

void TSettingsPage::SetUnattendedTimeout(int ms) {
  fIdle->setInterval(ms);
}

void TSettingsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!fWatching) {
    // Installed once per showing and flagged so that hideEvent and the destructor remove it only
    // once.
    qApp->installEventFilter(this);
    fWatching = true;
  }
  fIdle->start();
  btnBack->setFocus();  // keyboard users: Space goes back, Tab walks the rows
}

void TSettingsPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Only leaving the page (or closing the window) ends the watch, not minimising it.
  if (event->spontaneous()) return;
  fIdle->stop();
  if (fWatching) {
    qApp->removeEventFilter(this);
    fWatching = false;
  }
}

bool TSettingsPage::eventFilter(QObject* watched, QEvent* event) {
  // The wheel scrolls the page; it changes a number box only once that box has the focus,
  // so scrolling past the port cannot change it.
  if (event->type() == QEvent::Wheel) {
    // A wheel over an unfocused number box, or over a child such as its line edit, is sent to the
    // page's scroll bar and consumed. The timer is restarted here because the return skips the
    // general restart below.
    for (QSpinBox* box : {nmbrbxMultiLinesCount, nmbrbxServerPort}) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && (w == box || box->isAncestorOf(w)) && !box->hasFocus()) {
        // Not active means the page is hidden or the timer has already fired, so it is not started
        // again.
        if (fIdle->isActive()) fIdle->start();
        QCoreApplication::sendEvent(vrtscrlbxSet->verticalScrollBar(), event);
        return true;
      }
    }
  }
  // The filter sits on qApp, so input anywhere in the application restarts the timer while it
  // runs.
  if (TUnattendedTimeout::IsInput(event->type()) && fIdle->isActive()) fIdle->start();
  return QWidget::eventFilter(watched, event);
}

void TSettingsPage::UnattendedTimeout() {
  // The page may already have been left by another path before the timer fired; then nothing
  // happens.
  if (!fHost.SettingsPageActive()) return;
  AppLog(nullptr, 0,
         "Settings page left unattended for " + std::to_string(fIdle->interval() / 1000) +
             " s: back to the main page without saving");
  // Whatever is still open closes as No / Zrušit / Escape first. A save question answered
  // No leaves the page itself.
  if (fCloseTransient) fCloseTransient();
  if (fModePicker) fModePicker->ClosePopup();
  if (fLanguagePicker) fLanguagePicker->ClosePopup();
  fQuestion.CloseOpen();
  // The active modal widget is closed repeatedly, newest first. Each reject or close should take
  // it off the stack, and the bound of 10 stops the loop if one stays open.
  for (int i = 0; i < 10; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }
  // A save question answered No may already have left the page, so the page is closed only if it
  // is still active.
  if (fHost.SettingsPageActive()) fHost.CloseSettingsPage();
}
