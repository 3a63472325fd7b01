#pragma once
// The colour chooser: a borderless modal dialog with the old and new colour, ten preset
// swatches and a colour panel; "OK" reports the new colour, "Zrušit" (or reject()/close())
// nothing. Its owner's window is dimmed by an overlay while it is open. Left unanswered for
// the unattended time it closes as "Zrušit".
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class THsvColorPanel;
class TOverlay;
class TUnattendedTimeout;

using TColorSelected = std::function<void(QObject* sender, uint32_t argb)>;

// The ten swatches, top to bottom.
inline constexpr uint32_t kChooserSwatches[10] = {0xFF00FA9A, 0xFF228B22, 0xFFFFD700, 0xFF000080,
                                                  0xFF6495ED, 0xFFFF4500, 0xFF000000, 0xFFA9A9A9,
                                                  0xFFF5FFFA, 0xFFFFA500};

class TColorChooserDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TColorChooserDialog(QWidget* owner);
  ~TColorChooserDialog() override;

  // Opens the dialog (window-modal, returns at once) for `current`; OK calls `onSelected`
  // with `sender` and the new colour. An empty title shows "Select Color".
  void ShowFor(QObject* sender, const TColorSelected& onSelected, uint32_t current,
               const QString& title);

  uint32_t NewColor() const;
  uint32_t OldColor() const { return fCurrent; }
  QLabel* TitleLabel() const { return fTitle; }
  QWidget* OldPreview() const { return fOld; }
  QWidget* NewPreview() const { return fNew; }
  QPushButton* OkButton() const { return fOk; }
  QPushButton* CancelButton() const { return fCancel; }
  QPushButton* Swatch(int i) const { return fSwatches[i]; }
  THsvColorPanel* Panel() const { return fPanel; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void Confirm();
  void RemoveOverlay();

  uint32_t fCurrent = 0xFFFFFFFF;
  QObject* fSender = nullptr;
  TColorSelected fOnSelected;
  QPointer<TOverlay> fOverlay;
  QLabel* fTitle = nullptr;
  QWidget* fOld = nullptr;
  QWidget* fNew = nullptr;
  THsvColorPanel* fPanel = nullptr;
  QPushButton* fSwatches[10] = {};
  QPushButton* fOk = nullptr;
  QPushButton* fCancel = nullptr;
  TUnattendedTimeout* fUnattended = nullptr;
};

// Owns one dialog, created on first use with the caller's window as owner.
class TColorChooserService {
 public:
  TColorChooserService() = default;
  ~TColorChooserService();
  // Stay-on-top follows the owner's window.
  void ShowColorDialog(QWidget* owner, QObject* sender, const TColorSelected& onSelected,
                       uint32_t current, const QString& title);
  TColorChooserDialog* Dialog() const { return fDialog.data(); }

 private:
  QPointer<TColorChooserDialog> fDialog;
};
