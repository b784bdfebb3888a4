// qtr: the command-line companion of the viewers. What a recording holds (info), its sample data
// in the formats other tools read (export), a frame as a picture (frame), thumbnails for file
// managers (thumbnail), and recordings made to order (synth). Built on the viewers' own
// recording core, so its values and pictures are exactly the viewers'.
#include <csignal>

#include "tools/qtr/Commands.h"

int main(int argc, char** argv) {
  // Reaching the file-size limit is then a failed write that is reported, not the end of the
  // process with a temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  return qtr::RunQtr(argc, argv);
}
