/*
 * A frameless, window-modal colour dialog and a service that keeps one instance of it. ShowFor
 * loads the current colour into the old preview and the HSV panel, remembers the sender and
 * callback, dims the sender's window with an overlay and opens the dialog. The panel's
 * ColorChanged signal repaints the new preview, whose argb property is where NewColor reads the
 * result. OK passes the sender and that colour to the callback and accepts; the dialog's hide
 * stops the unattended timer and removes the overlay.
 */
#include "ui/settings/color_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "infra/log/app_log.h"
#include "ui/settings/hsv_color_panel.h"
#include "ui/window/overlay.h"
#include "ui/window/unattended_timeout.h"

namespace {

QColor ToQColor(uint32_t c) {
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

uint32_t ToArgb(const QColor& c) {
  return static_cast<uint32_t>(c.alpha()) << 24 | static_cast<uint32_t>(c.red()) << 16 |
         static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue());
}

// The colour is kept twice: in the argb property, which NewColor reads back, and in the style
// sheet, which is what is drawn.
void Fill(QWidget* w, uint32_t c) {
  QColor q = ToQColor(c);
  w->setProperty("argb", QVariant::fromValue(c));
  w->setStyleSheet(QString("background-color: rgba(%1,%2,%3,%4); border: 1px solid rgba(0,0,0,68);"
                           " border-radius: 6px;")
                       .arg(q.red())
                       .arg(q.green())
                       .arg(q.blue())
                       .arg(q.alpha()));
}

// A rounded preview (168 x 40) with its caption at the bottom.
QWidget* Preview(QWidget* parent, const QString& caption, QWidget** box) {
  auto* column = new QWidget(parent);
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  *box = new QWidget(column);
  (*box)->setFixedSize(168, 40);
  (*box)->setAttribute(Qt::WA_StyledBackground);
  auto* label = new QLabel(caption, column);
  label->setAlignment(Qt::AlignCenter);
  l->addWidget(*box);
  l->addWidget(label);
  return column;
}

}  // namespace

TColorChooserDialog::TColorChooserDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("colorChooser");
  setWindowTitle("Color Dialog");
  setWindowModality(Qt::WindowModal);
  setFixedSize(417, 544);
  setStyleSheet("#colorChooser { border: 1px solid palette(dark); }");

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // Tool bar with the title.
  fTitle = new QLabel(tr("Vyberte barvu"), this);
  fTitle->setObjectName("chooserTitle");
  fTitle->setAlignment(Qt::AlignCenter);
  fTitle->setFixedHeight(44);
  QFont tf = fTitle->font();
  tf.setPointSizeF(tf.pointSizeF() * 1.3);
  tf.setBold(true);
  fTitle->setFont(tf);
  fTitle->setAutoFillBackground(true);
  fTitle->setBackgroundRole(QPalette::Button);
  root->addWidget(fTitle);

  auto* content = new QWidget(this);
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  // Previews.
  auto* previews = new QHBoxLayout();
  previews->setContentsMargins(12, 12, 12, 6);
  previews->setSpacing(24);
  // Preview stores the coloured boxes in fOld and fNew, which must exist before their object names
  // are set below.
  previews->addWidget(Preview(content, tr("Původní"), &fOld));
  previews->addWidget(Preview(content, tr("Nová"), &fNew));
  previews->addStretch();
  fOld->setObjectName("oldPreview");
  fNew->setObjectName("newPreview");
  cl->addLayout(previews);
  // Swatches and panel.
  auto* area = new QHBoxLayout();
  area->setContentsMargins(12, 6, 12, 6);
  area->setSpacing(6);
  auto* swatches = new QVBoxLayout();
  swatches->setSpacing(0);
  swatches->setContentsMargins(0, 0, 0, 0);
  auto* presets = new QLabel(tr("Předvolby"), content);
  presets->setObjectName("presetsLabel");
  presets->setFixedHeight(41);
  presets->setMinimumWidth(45);
  swatches->addWidget(presets);
  for (int i = 0; i < 10; ++i) {
    auto* s = new QPushButton(content);
    s->setObjectName(QString("swatch%1").arg(i));
    s->setFixedSize(28, 24);
    s->setFocusPolicy(Qt::NoFocus);
    s->setAccessibleName(tr("Předvolba %1").arg(i + 1));
    s->setAccessibleDescription(tr("Předvolby"));
    // Each swatch shows its preset and, when clicked, hands that preset to the panel.
    Fill(s, kChooserSwatches[i]);
    connect(s, &QPushButton::clicked, this,
            [this, i] { fPanel->SetColor(ToQColor(kChooserSwatches[i])); });
    swatches->addWidget(s, 0, Qt::AlignHCenter);
    swatches->addSpacing(4);
    fSwatches[i] = s;
  }
  swatches->addStretch();
  area->addLayout(swatches);
  fPanel = new THsvColorPanel(content);
  area->addWidget(fPanel, 1);
  cl->addLayout(area, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  root->addWidget(scroll, 1);

  // Buttons.
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(12, 12, 12, 12);
  fCancel = new QPushButton(tr("Zrušit"), this);
  fOk = new QPushButton(tr("OK"), this);
  for (QPushButton* b : {fCancel, fOk}) b->setFixedSize(120, 52);
  fOk->setDefault(true);
  buttons->addWidget(fCancel);
  buttons->addStretch();
  buttons->addWidget(fOk);
  root->addLayout(buttons);

  connect(fPanel, &THsvColorPanel::ColorChanged, this,
          [this](const QColor& c) { Fill(fNew, ToArgb(c)); });
  connect(fOk, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(fCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Both previews are filled again by ShowFor with the colour it is given.
  Fill(fOld, fCurrent);
  Fill(fNew, fCurrent);
  // Created stopped: the timer runs only while the dialog is shown, from ShowFor's Restart to
  // hideEvent's Stop.
  fUnattended = new TUnattendedTimeout(this, [this] {
    AppLog(nullptr, 0, "Colour chooser closed unanswered after the unattended time");
    reject();
  });
  fUnattended->Stop();
}

TColorChooserDialog::~TColorChooserDialog() {
  // An overlay still up when the dialog is destroyed is removed with it.
  RemoveOverlay();
}

uint32_t TColorChooserDialog::NewColor() const {
  return fNew->property("argb").value<uint32_t>();
}

void TColorChooserDialog::ShowFor(QObject* sender, const TColorSelected& onSelected,
                                  uint32_t current, const QString& title) {
  fTitle->setText(title.isEmpty() ? tr("Select Color") : title);
  fCurrent = current;
  Fill(fOld, current);
  fPanel->SetColor(ToQColor(current));
  // The new preview reads the panel's colour back, not current, so it shows what the panel made of
  // that value.
  Fill(fNew, ToArgb(fPanel->Color()));
  fSender = sender;
  fOnSelected = onSelected;
  // Only a widget sender gets an overlay. A non-widget sender opens the dialog undimmed, and an
  // overlay kept from an earlier show is reused.
  auto* control = qobject_cast<QWidget*>(sender);
  if (control && !fOverlay) {
    QWidget* form = control->window();
    if (!form) return;  // no window to dim: not shown
    fOverlay = new TOverlay(form);
  }
  // Centred on the owner's window, not on the sender's.
  if (QWidget* o = parentWidget()) {
    QRect og = o->window()->geometry();
    move(og.center() - QPoint(width() / 2, height() / 2));
  }
  // open() returns at once; the result arrives only through Confirm, and a reject calls nothing.
  open();
  fUnattended->Restart();
  raise();
  activateWindow();
}

// The callback runs before accept(), while the dialog is still shown.
void TColorChooserDialog::Confirm() {
  if (fOnSelected) fOnSelected(fSender, NewColor());
  accept();
}

void TColorChooserDialog::hideEvent(QHideEvent* event) {
  // Accept, reject and close all hide the dialog, so each of them stops the timer and removes the
  // overlay here.
  QDialog::hideEvent(event);
  fUnattended->Stop();
  RemoveOverlay();
}

void TColorChooserDialog::RemoveOverlay() {
  if (!fOverlay) return;
  fOverlay->hide();
  // Deleted through the event loop and the pointer cleared, so a second call returns at once.
  fOverlay->deleteLater();
  fOverlay = nullptr;
}

TColorChooserService::~TColorChooserService() {
  // The dialog has the owner as parent. If the owner already destroyed it, the guarded pointer is
  // null and nothing is deleted.
  delete fDialog.data();
}

void TColorChooserService::ShowColorDialog(QWidget* owner, QObject* sender,
                                           const TColorSelected& onSelected, uint32_t current,
                                           const QString& title) {
  // One dialog per service: the first call's owner stays its parent for every later call.
  if (!fDialog) fDialog = new TColorChooserDialog(owner);
  // The dialog copies the stay-on-top flag of the owner's window so that it is not hidden behind
  // it. The flag is changed only when it differs, because changing window flags hides the widget
  // and re-creates its window.
  bool onTop = owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (fDialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
    fDialog->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  fDialog->ShowFor(sender, onSelected, current, title);
}
