#pragma once
// Start-up and shutdown of the program: folders, "." as the decimal separator, error
// tables and the log from the settings file; at the end log off, private temporary folder
// removed, optional "closewait" pause. Both run on the UI thread and are idempotent.
#include <functional>

#include <string>

// Runs the start-up routine. A repeated call only repeats the log set-up. Never throws: a
// settings file that cannot be read leaves the log off, and its reason is kept for the
// window to show (AppStartupSettingsError).
void AppStartup();
// Why the last start-up could not read the settings file; empty when it could.
std::string AppStartupSettingsError();
// Logs the mode (portable or installed) and the folders the start-up chose, one line each.
void AppStartupLogFolders();
// Runs the shutdown routine; never throws. A second call does nothing.
void AppShutdown();

// The settings folder this run uses (portable or installed, by the layout), known before the
// start-up routine runs: the folders are fixed as the start-up will fix them.
std::string AppSettingsDirEarly();
// For a run that ends before the window exists (another copy holds the settings folder):
// writes `line` to the log the settings file configures and closes the log again. Touches
// neither the temporary folder (the running copy shares it) nor the start-up flags.
void AppLogLineBeforeStartup(const std::string& line);

bool AppStartupDone();
bool AppShutdownDone();

// --- for tests ---
// The pause of "closewait" (default: sleep that many seconds).
void SetAppShutdownSleepForTests(std::function<void(int seconds)> sleep);
// Forgets both flags so the routines can run again in one process.
void ResetAppStartupForTests();
