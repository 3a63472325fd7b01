#pragma once
// Puts the display window on the chosen screen (Screen=, FullScreen=, -screen=,
// -fullscreen) and keeps it there as screens come and go: the rules are TScreenChooser's,
// this class feeds it Qt's screens and moves the window.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <vector>

#include "app/settings/screen_choice.h"

class IFormPlacement;
class QScreen;
class QWidget;

// The screens as Qt reports them, in Qt's order.
std::vector<TScreenInfo> QtScreenInfos(const QList<QScreen*>& screens);

class TScreenPlacement : public QObject {
  Q_OBJECT

 public:
  // Nothing happens until Start(). `placement` (not owned, may be null) reads and sets the
  // window's outer rectangle, so a placement still pending until the window shows is
  // replaced rather than re-applied over ours.
  TScreenPlacement(QWidget* window, IFormPlacement* placement, TScreenWanted wanted,
                   bool fullScreen);
  // Applies the start rule; call before the window is shown (or while shown).
  void Start();
  const TScreenChooser& Chooser() const { return fChooser; }
  // The chosen screen is missing: the window is a plain one on the primary screen.
  bool WaitingForScreen() const { return fWaiting; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(const TScreenDecision& d, const QList<QScreen*>& screens);
  void OnScreenAdded(QScreen* screen);
  void OnScreenRemoved(QScreen* screen);

  TScreenRect Bounds() const;
  void SetBounds(const TScreenRect& r);
  // Stacking of the native window only: the widget's own flag stays as the settings have it
  // (it is what gets saved), the window just does not stay above others while it waits.
  void ApplyStacking();

  QPointer<QWidget> fWindow;
  IFormPlacement* fPlacement;
  TScreenChooser fChooser;
  bool fWaiting = false;
  bool fReported = false;  // the missing screen was said once on stderr
};
