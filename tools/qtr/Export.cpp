#include <CLI/CLI.hpp>

#include "tools/qtr/Commands.h"

namespace qtr {

void AddExportCommand(CLI::App& app, Run& run) {
  CLI::App* command = app.add_subcommand("export", "(not yet)");
  command->callback([&run] { run = [] { return ExitFileProblem; }; });
}

}  // namespace qtr
