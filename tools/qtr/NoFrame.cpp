// A build without the Qt realisation has no frame and thumbnail subcommands.
#include "tools/qtr/Commands.h"

namespace qtr {

void AddFrameCommands(CLI::App&, Run&) {}

}  // namespace qtr
