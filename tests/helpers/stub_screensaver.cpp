// A stand-in for the desktop's org.freedesktop.ScreenSaver service on a private session bus:
// records every Inhibit and UnInhibit call, one line each, in the file given as argument.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QTextStream>
#include <cstdio>

class TStubScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  explicit TStubScreenSaver(QString file) : fFile(std::move(file)) {}

 public slots:
  // Records the caller's name and reason with the cookie it returns; cookies start at 4711 and
  // rise by one per call, so the first Inhibit returns 4711 and the second 4712.
  uint Inhibit(const QString& appName, const QString& reason) {
    Record("Inhibit " + appName + " | " + reason + " -> " + QString::number(fNext));
    return fNext++;
  }
  // Logs any cookie it is given, even one it never handed out.
  void UnInhibit(uint cookie) { Record("UnInhibit " + QString::number(cookie)); }

 private:
  // Opens the file afresh for each line, so each line is written when the call ends; if the file
  // cannot be opened, the line is dropped silently.
  void Record(const QString& line) {
    QFile f(fFile);
    if (f.open(QIODevice::Append | QIODevice::Text)) QTextStream(&f) << line << "\n";
  }
  QString fFile;
  uint fNext = 4711;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Without a file argument it ends with exit code 2.
  if (argc < 2) return 2;
  TStubScreenSaver stub(QString::fromLocal8Bit(argv[1]));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject("/org/freedesktop/ScreenSaver", &stub, QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.ScreenSaver")) {
    std::fprintf(stderr, "stub_screensaver: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  // Printed and flushed only after both registrations succeed, so whoever reads stdout knows the
  // service can be reached.
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "stub_screensaver.moc"
