#include <cstdio>

int main() {
  std::puts("TavroDisplay: the display window is not built yet.");
  return 0;
}
