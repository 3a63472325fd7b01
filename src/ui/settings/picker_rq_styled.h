#pragma once
// Pop-up list picker: drops a list of texts below a control, dims the control's window with
// an overlay while open, and reports the chosen text. Escape, a press outside the list or
// close() end it without a choice, and so does the unattended time without input. The list
// scrolls by finger and opens at its first entry; it is wide enough for its longest entry.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QWidget;
class TOverlay;
class TPickerPopup;
class TUnattendedTimeout;

// FOpts bit 0: entries are name=value pairs; the list shows values, the picker reports names.
inline constexpr unsigned kPickerNameValue = 1;

class TPickerRQStyled : public QObject {
  Q_OBJECT

 public:
  explicit TPickerRQStyled(QObject* parent = nullptr);
  ~TPickerRQStyled() override;

  std::vector<std::string> FItems;
  int FSelectedIndex = -1;
  unsigned FOpts = 0;
  int FMaxVisibleItems = 8;  // 0 or less: all rows
  double FItemHeight = 0;    // 0 or less: the list's own row height
  double FMinPopupWidth = 160;
  std::function<void(TPickerRQStyled* picker, const std::string& text)> FOnSelect;

  // Fills and opens the popup below `control`. Raises std::invalid_argument for a missing
  // control or one that is not placed on a window.
  void SelectItem(QWidget* control);
  bool IsPopupOpen() const;
  // Closes without a choice.
  void ClosePopup();
  // The popup and its list (tests look at their sizes and rows).
  QWidget* Popup() const;
  QListWidget* List() const { return fList; }

 private:
  void CreatePopup();
  void RowClicked(QListWidgetItem* item);
  void PopupClosed();

  TPickerPopup* fPopup = nullptr;
  QListWidget* fList = nullptr;
  QPointer<TOverlay> fOverlay;
  TUnattendedTimeout* fUnattended = nullptr;  // owned by the popup
  int fChosen = -1;
};
