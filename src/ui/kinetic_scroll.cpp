#include "ui/kinetic_scroll.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

void EnableKineticScroll(QAbstractScrollArea* area) {
  QWidget* viewport = area->viewport();
  QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties p = scroller->scrollerProperties();
  // A press is handed on at once: taps must not wait for the scroller to decide.
  p.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
  // No rubber band past the ends: the page is a form, not a photo.
  p.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                    QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  p.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                    QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  scroller->setScrollerProperties(p);
}
