#pragma once
// IFormPlacement for a Qt top-level widget: bounds are the frame geometry, monitors are
// QScreen::availableGeometry of every screen, the primary screen's geometry gives the
// reference size for centring and "formpos".
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "infra/files/form_loader.h"

class QWidget;

// The frame's size is known only once the window is shown; bounds set before that are
// applied again, with the real frame, when it first shows (otherwise a framed window would
// grow by its frame at every start).
class TQtFormPlacement : public QObject, public IFormPlacement {
 public:
  // `name` = the section's window name; empty = the widget's objectName().
  explicit TQtFormPlacement(QWidget* window, QString name = {});

  std::string FormName() const override;
  TFormRect Bounds() const override;
  void SetBounds(const TFormRect& r) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  TFormWindowState WindowState() const override;
  void SetWindowState(TFormWindowState state) override;
  // Frameless = bsNone, any frame = bsSizeable. Tool-window styles get a normal frame: a
  // Qt::Tool window would not count as the application's last window.
  TFormBorderStyle BorderStyle() const override;
  void SetBorderStyle(TFormBorderStyle style) override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  std::vector<TFormRect> MonitorWorkAreas() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(const TFormRect& r);

  std::optional<TFormRect> fPending;
  QPointer<QWidget> fWindow;
  QString fName;
};
