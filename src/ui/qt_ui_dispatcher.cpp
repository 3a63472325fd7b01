/*
 * Hands jobs to the UI thread by queuing lambdas on a private QObject created in the thread that
 * constructs the dispatcher. IsUiThread compares the current thread with that object's thread.
 */
#include "ui/qt_ui_dispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "infra/log/app_log.h"

TQtUiDispatcher::TQtUiDispatcher() : fContext(std::make_unique<QObject>()) {}

TQtUiDispatcher::~TQtUiDispatcher() = default;

bool TQtUiDispatcher::IsUiThread() const {
  return QThread::currentThread() == fContext->thread();
}

void TQtUiDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      fContext.get(),
      [fn = std::move(fn)] {
        try {
          fn();
        } catch (const std::exception& e) {
          // A posted job has nobody to report to; keep the event loop alive.
          AppLogException(e, "UiPost", 0);
        } catch (...) {
          AppLog(nullptr, 0, "UiPost: unknown error");
        }
      },
      Qt::QueuedConnection);
}
