// Linked into every program of a sanitizer build (-DTAVRO_SANITIZE=ON), so that the programs the
// tests start get the same settings as the tests themselves.

// Qt WebEngine (Chromium) frees some of its own objects with a sized delete of a base type;
// that is inside the system library, not our code.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

// Memory that system libraries keep for the life of the process and never free (Qt registers
// the kinetic scroller's gesture recognizer once per process and never deletes it).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:QScroller::grabGesture\n"
         "leak:libfontconfig.so\n"
         "leak:libQt6WebEngineCore.so\n"
         "leak:libdbus-1.so\n"
         // Qt's Wayland plugin leaves its connection's objects to the end of the process.
         "leak:libwayland-client.so\n";
}
