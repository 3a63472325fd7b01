#pragma once
// The display as a running program: the start-up routine before anything else exists, the
// window (the view; it builds the controller, whose servers and queue it serves), the
// signals that close it, and the shutdown routine once the window is gone. main() makes one
// after the toolkit exists; tests and benchmarks make windows without it.
#include <memory>

#include "ui/window/tavro_dsp_frm.h"

class TSignalClose;

class TDisplayApp {
 public:
  explicit TDisplayApp(TTavroDspFrmOptions options);
  ~TDisplayApp();
  TDisplayApp(const TDisplayApp&) = delete;
  TDisplayApp& operator=(const TDisplayApp&) = delete;

  TTavroDspFrm& Window() { return *fWindow; }
  // Shows the window and runs the event loop until it closes; the loop's exit code.
  int Run();

 private:
  void StartRoutines();
  void ReportUnwritableFolders();

  std::unique_ptr<TTavroDspFrm> fWindow;
  std::unique_ptr<TSignalClose> fSignalClose;
};
