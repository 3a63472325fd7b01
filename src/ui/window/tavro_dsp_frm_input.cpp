// The main window's input: presses, drags and double-clicks on the band and the items area,
// the splitter and the resize grip in design mode, and the two corner buttons.
#include <QGestureEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include "ui/settings/design_menu.h"
#include "ui/window/tavro_dsp_frm.h"

bool TTavroDspFrm::eventFilter(QObject* watched, QEvent* event) {
  auto* area = qobject_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == rctnglmain) LayoutBand();
      if (watched == rctnglmulti) LayoutItemsArea();
      if ((watched == rctnglmain || watched == rctnglmulti) && fController)
        fController->FitTextLayout();  // FormResize of the band
      break;
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (watched == rctnglmain || watched == rctnglmulti) {
        ControlMouseDown(area, me);
        return true;
      }
      if (watched == spl1 && me->button() == Qt::LeftButton) {
        fSplitterDragY = static_cast<int>(me->globalPosition().y());
        return true;
      }
      if (watched == rctnglMoveRB && fDesignMode && me->button() == Qt::LeftButton &&
          !(tavdsputils && tavdsputils->IsOpen())) {
        if (isMaximized()) showNormal();
        if (windowHandle()) windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        return true;
      }
      break;
    }
    case QEvent::MouseMove:
      if (watched == spl1 && fSplitterDragY >= 0) {
        auto* me = static_cast<QMouseEvent*>(event);
        int y = static_cast<int>(me->globalPosition().y());
        SetDisplayHeight(rctnglmain->height() + (y - fSplitterDragY));
        fSplitterDragY = y;
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == spl1) fSplitterDragY = -1;
      break;
    case QEvent::MouseButtonDblClick:
      if (watched == rctnglmain || watched == rctnglmulti) {
        ControlDoubleClick();
        return true;
      }
      break;
    case QEvent::Gesture:
      if ((watched == rctnglmain || watched == rctnglmulti) &&
          FormGesture(static_cast<QGestureEvent*>(event)))
        return true;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TTavroDspFrm::ControlMouseDown(QWidget* /*area*/, QMouseEvent* event) {
  // The press point in the area's own coordinates is compared with the buttons' rectangles
  // in window coordinates, so a press anywhere whose local point falls there shows them.
  if (!tavdsputils || tavdsputils->IsOpen()) return;  // none after FormDestroy
  QPoint p = event->position().toPoint();
  if (btnTDSettings->geometry().contains(p) || btnTDCloseApp->geometry().contains(p)) {
    ShowCornerButtons();
    return;
  }
  if (event->button() == Qt::LeftButton && windowState() == Qt::WindowNoState && windowHandle())
    windowHandle()->startSystemMove();
}

void TTavroDspFrm::ControlDoubleClick() {
  if (windowState() == Qt::WindowNoState)
    showMaximized();
  else if (isMaximized())
    showNormal();
}

void TTavroDspFrm::btnTDSettingsClick() {
  if (fDesignMode && tavdsputils)
    tavdsputils->Open(btnTDSettings);
  else
    ShowSettingsPage(true);
}

void TTavroDspFrm::btnTDCloseAppClick() {
  AskToClose("the close button");
}
