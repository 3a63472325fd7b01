// tavro-send: sends pole-display text and display documents to a TavroDisplay, finds
// displays on the network and prints the encoded forms for other programs.
#include <iostream>

#include "send_run.h"

int main(int argc, char** argv) {
  int rc = RunSendArgs(argc, argv, std::cout, std::cerr);
  std::cout.flush();
  return rc;
}
