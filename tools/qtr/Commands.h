// The qtr command: one subcommand per job, each in a file of its own that adds itself to the
// command line. What the subcommands share (opening a recording, reporting, times on the
// command line) is in Input.h.
//
// Exit status of every subcommand: 0 success; 1 a file could not be read, was refused or could
// not be written; 2 bad usage.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace qtr {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFileProblem = 1;
inline constexpr int ExitUsage = 2;

// A subcommand's run, chosen by the command line and called after it was parsed.
using Run = std::function<int()>;

// The whole command line, argv[0] first: parses it, runs the chosen subcommand, and returns
// the exit status. Help, version and usage errors are printed here.
int RunQtr(int argc, const char* const* argv);
int RunQtr(const std::vector<std::string>& args);

// Each adds its subcommand (options, --help text) to `app` and sets `run` when it is chosen.
void AddInfoCommand(CLI::App& app, Run& run);
void AddExportCommand(CLI::App& app, Run& run);
void AddFrameCommands(CLI::App& app, Run& run);  // frame and thumbnail; only where Qt is built
void AddSynthCommand(CLI::App& app, Run& run);

}  // namespace qtr
