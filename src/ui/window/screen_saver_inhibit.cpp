#include "ui/window/screen_saver_inhibit.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include "infra/log/app_log.h"

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";
// Desktops publish the interface on one of these paths (KDE on both, others on the first).
const char* const kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// A session bus that does not answer must not hold the start or the exit up.
constexpr int kCallTimeoutMs = 2000;

}  // namespace

TScreenSaverInhibit::TScreenSaverInhibit(const QString& appName, const QString& reason) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    AppLog(nullptr, 0,
           "Screen saver: no D-Bus session bus, the desktop may blank the screen (" +
               bus.lastError().message().toStdString() + ")");
    return;
  }
  QString lastError;
  for (const char* path : kPaths) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kInterface, "Inhibit");
    call << appName << reason;
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      fCookie = reply.arguments().first().toUInt();
      fActive = true;
      fPath = path;
      AppLog(nullptr, 0,
             "Screen saver: blanking inhibited (cookie " + std::to_string(fCookie) + ")");
      return;
    }
    lastError = reply.errorName() + " " + reply.errorMessage();
    // Without the service no other path will answer either.
    if (reply.errorName() == "org.freedesktop.DBus.Error.ServiceUnknown") break;
  }
  AppLog(nullptr, 0,
         "Screen saver: no org.freedesktop.ScreenSaver service, the desktop may blank the "
         "screen (" +
             lastError.toStdString() + ")");
}

TScreenSaverInhibit::~TScreenSaverInhibit() {
  if (!fActive) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, fPath, kInterface, "UnInhibit");
  call << fCookie;
  QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage)
    AppLog(nullptr, 0, "Screen saver: UnInhibit failed: " + reply.errorMessage().toStdString());
}
