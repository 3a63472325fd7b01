/*
 * Drops a list below a control, covers the control's window with an overlay and reports the chosen
 * entry through FOnSelect. SelectItem fills and sizes the list from FItems on every opening. A row
 * click stores the row in fChosen and closes the popup. Escape, a press outside, ClosePopup and
 * the unattended timeout each end in the popup's hideEvent, and so does a row click; from there
 * PopupClosed removes the overlay and calls FOnSelect only when a row was stored. The popup, its
 * list and the timeout are created once and reused.
 */
#include "ui/settings/picker_rq_styled.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "infra/log/app_log.h"
#include "ui/kinetic_scroll.h"
#include "ui/window/overlay.h"
#include "ui/window/unattended_timeout.h"

// The popup window: a Qt popup captures the mouse, so a press outside it (on the overlay)
// closes it, as does Escape.
class TPickerPopup : public QWidget {
 public:
  explicit TPickerPopup(std::function<void()> onHide)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), fOnHide(std::move(onHide)) {}

 protected:
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    // Each way of ending the popup hides it, so this is the one place the result is reported.
    if (fOnHide) fOnHide();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      close();
      return;
    }
    // The list takes no focus (focus would mark a row as if preselected): keys go to it.
    // A key the list ignores comes back here as its parent: then it stops (it would go
    // round between the two until the stack overflows).
    if (fList && !fForwarding) {
      // The flag stays set while the list handles the key. If the list ignores the key and it
      // comes back to the popup, the second call sees the flag and falls through to the default
      // handler.
      fForwarding = true;
      QCoreApplication::sendEvent(fList, event);
      fForwarding = false;
      return;
    }
    QWidget::keyPressEvent(event);
  }

 public:
  QListWidget* fList = nullptr;

 private:
  std::function<void()> fOnHide;
  bool fForwarding = false;
};

namespace {

constexpr int kPickerTextPadding = 12;

std::string NamePart(const std::string& entry) {
  auto eq = entry.find('=');
  // Splits at the first '=': "a=b=c" gives name "a" and value "b=c". Without '=' the whole entry
  // is the name and the value is empty.
  return eq == std::string::npos ? entry : entry.substr(0, eq);
}

std::string ValuePart(const std::string& entry) {
  auto eq = entry.find('=');
  return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

}  // namespace

TPickerRQStyled::TPickerRQStyled(QObject* parent) : QObject(parent) {}

TPickerRQStyled::~TPickerRQStyled() {
  if (fPopup) {
    fPopup->hide();
    // The popup has no parent, so nothing else deletes it. Hiding first runs PopupClosed, which
    // also removes an open overlay.
    delete fPopup;
  }
  // data() is null if the overlay is already gone, and deleting null does nothing.
  delete fOverlay.data();
}

QWidget* TPickerRQStyled::Popup() const {
  return fPopup;
}

bool TPickerRQStyled::IsPopupOpen() const {
  return fPopup && fPopup->isVisible();
}

void TPickerRQStyled::ClosePopup() {
  if (fPopup) fPopup->close();
}

void TPickerRQStyled::CreatePopup() {
  // The popup is a top-level window with no parent; this object deletes it in its destructor.
  fPopup = new TPickerPopup([this] { PopupClosed(); });
  fPopup->setObjectName("pickerPopup");
  auto* layout = new QVBoxLayout(fPopup);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSizeConstraint(QLayout::SetNoConstraint);  // the popup's size is computed
  fList = new QListWidget(fPopup);
  fList->setMinimumSize(0, 0);
  // Without focus no row looks preselected. Keys reach the list through the popup's forwarding.
  fList->setFocusPolicy(Qt::NoFocus);
  QFont font = fList->font();
  font.setPixelSize(18);
  fList->setFont(font);
  fPopup->fList = fList;
  fPopup->setFocusPolicy(Qt::StrongFocus);
  fList->setObjectName("pickerList");
  fList->setFrameShape(QFrame::NoFrame);
  fList->setAlternatingRowColors(true);
  fList->setSelectionMode(QAbstractItemView::SingleSelection);
  fList->setUniformItemSizes(true);
  fList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(fList);
  fPopup->setStyleSheet(
      "#pickerPopup { background: palette(base); border: 1px solid palette(dark); }");
  EnableKineticScroll(fList);
  fList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  connect(fList, &QListWidget::itemClicked, this, &TPickerRQStyled::RowClicked);
  // The timeout belongs to the popup. It is stopped at once so that it only runs while the popup
  // is open: SelectItem restarts it and PopupClosed stops it.
  fUnattended = new TUnattendedTimeout(fPopup, [this] {
    AppLog(nullptr, 0, "List picker closed unanswered after the unattended time");
    ClosePopup();
  });
  fUnattended->Stop();
  // Activation (such as Enter) picks a row as a click does. When one click triggers both signals,
  // the visibility check in RowClicked keeps only the first.
  connect(fList, &QListWidget::itemActivated, this, &TPickerRQStyled::RowClicked);
}

void TPickerRQStyled::SelectItem(QWidget* control) {
  if (!control)
    throw std::invalid_argument(
        "TPickerRQStyled.SelectItem: PlacementTarget (AControl) nesmí být nil");
  QWidget* form = control->window();
  // window() returns the control itself when the control is a top-level window; such a control is
  // rejected like a null one.
  if (!form || form == control) throw std::invalid_argument("PlacementTarget je nil");
  if (!fPopup) CreatePopup();
  // The overlay is created on each opening that lacks one, because PopupClosed deletes it.
  // Dismissing it closes the popup with no choice.
  if (!fOverlay) {
    fOverlay = new TOverlay(form);
    connect(fOverlay, &TOverlay::Dismissed, this, &TPickerRQStyled::ClosePopup);
  }
  // Reset so that a close without a row click reports nothing.
  fChosen = -1;
  fList->clear();
  // The list is announced as the control it chooses for (the row's name, or the button's).
  const QString name = !control->accessibleName().isEmpty() ? control->accessibleName()
                       : qobject_cast<QAbstractButton*>(control)
                           ? qobject_cast<QAbstractButton*>(control)->text()
                           : QString();
  fList->setAccessibleName(name);
  fList->setAccessibleDescription(name);
  for (const auto& entry : FItems) {
    std::string shown = (FOpts & kPickerNameValue) ? ValuePart(entry) : entry;
    fList->addItem(QString::fromStdString(shown));
  }
  int count = fList->count();
  int rowHeight = 36;
  if (count > 0)
    rowHeight = FItemHeight > 0 ? static_cast<int>(std::lround(FItemHeight))
                                : std::max(1, fList->sizeHintForRow(0));
  for (int i = 0; i < count; ++i) fList->item(i)->setSizeHint(QSize(0, rowHeight));
  int visible = FMaxVisibleItems > 0 ? std::min(count, FMaxVisibleItems) : count;
  // For 12 entries with 8 visible rows of 48, the height is 8*48+2 = 386; the 2 covers the 1-px
  // layout margins.
  int height = visible * rowHeight + 2;
  int width = std::max(control->width(), static_cast<int>(std::lround(FMinPopupWidth)));
  // Every entry in full: entries that differ only at their end must not look the same.
  int textWidth = 0;
  for (int i = 0; i < count; ++i)
    textWidth = std::max(textWidth, fList->fontMetrics().horizontalAdvance(fList->item(i)->text()));
  int scrollBar = visible < count ? fList->verticalScrollBar()->sizeHint().width() : 0;
  // Widened to fit the longest text, plus padding on both sides, plus the scroll bar when not all
  // rows fit, plus 2 for the margins. The next line caps it at the window's width, or at
  // FMinPopupWidth if that is larger.
  width = std::max(width, textWidth + 2 * kPickerTextPadding + scrollBar + 2);
  width = std::min(width, std::max(form->width(), static_cast<int>(FMinPopupWidth)));
  fList->clearSelection();
  // An index outside 0..count-1 leaves no current row.
  fList->setCurrentRow(FSelectedIndex >= 0 && FSelectedIndex < count ? FSelectedIndex : -1);
  fList->scrollToTop();  // each opening starts at the first entry
  fPopup->setFixedSize(width, height);
  fPopup->move(control->mapToGlobal(QPoint(0, control->height())));
  fPopup->show();
  fPopup->raise();
  fPopup->activateWindow();
  fPopup->setFocus();
  fUnattended->Restart();
}

void TPickerRQStyled::RowClicked(QListWidgetItem* item) {
  // When a click also activates the row, the popup is already hidden by the second call.
  if (!fPopup->isVisible()) return;  // a click also activates: the first one chose
  fChosen = fList->row(item);
  fPopup->close();
}

void TPickerRQStyled::PopupClosed() {
  if (fUnattended) fUnattended->Stop();
  if (fOverlay) {
    fOverlay->hide();
    fOverlay->deleteLater();
    fOverlay = nullptr;
  }
  int chosen = fChosen;
  fChosen = -1;
  // The range check also covers FItems being changed while the popup was open.
  if (chosen < 0 || chosen >= static_cast<int>(FItems.size()) || !FOnSelect) return;
  const std::string& entry = FItems[static_cast<size_t>(chosen)];
  // In name-value mode the name is reported, not the shown value.
  FOnSelect(this, (FOpts & kPickerNameValue) ? NamePart(entry) : entry);
}
