// The qtr command line: the subcommands added to one CLI11 application, parsed, and the chosen
// one run. In a library so that the tests and the fuzz target run qtr inside their process.
#include <CLI/CLI.hpp>

#include "platform/Program.h"
#include "tools/qtr/Commands.h"

namespace qtr {

int RunQtr(int argc, const char* const* argv) {
  CLI::App app{"qtr: Quentral recordings on the command line", "qtr"};
  app.set_version_flag("--version", std::string("qtr ") + platform::Version);
  app.require_subcommand(1);
  Run run;
  AddInfoCommand(app, run);
  AddExportCommand(app, run);
  AddFrameCommands(app, run);
  AddSynthCommand(app, run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);  // the error and a hint to standard error
    return ExitUsage;
  }
  return run ? run() : ExitUsage;
}

int RunQtr(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return RunQtr(static_cast<int>(args.size()), argv.data());
}

}  // namespace qtr
