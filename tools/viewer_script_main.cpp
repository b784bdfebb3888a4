// viewer-script PROGRAM [SCRIPT]: runs PROGRAM's main form headless through a script of user
// actions (a file, or standard input when absent or "-") and prints one JSON line per action.
// Exit status: 0 success; 1 the trace could not be written; 2 bad usage or a script that cannot
// be read or does not check.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "programs/ProgramRegistry.h"
#include "tools/ViewerScript.h"

namespace {

// Reads all of `in` with stdio, so that a read error (a folder given as the script or as
// standard input, an I/O error) is seen: it would otherwise pass for an empty script and a
// successful run. False with errno set on a read error.
bool ReadAll(std::FILE* in, std::string& text) {
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, count);
  return std::ferror(in) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: viewer-script %s [SCRIPT|-]\n", programs::ProgramNames("|").c_str());
    return 2;
  }
  const auto program = viewer_script::FindProgram(argv[1]);
  if (!program) {
    std::fprintf(stderr, "viewer-script: unknown program '%s' (%s)\n", argv[1], programs::ProgramNames(" or ").c_str());
    return 2;
  }
  const bool fromStdin = argc == 2 || std::string(argv[2]) == "-";
  // The quoted name built a character at a time: GCC 12 at -O3 takes a one-character string
  // joined to another for an overlapping copy and warns (-Wrestrict) where there is none.
  std::string scriptName = "standard input";
  if (!fromStdin) {
    scriptName.clear();
    scriptName.push_back('\'');
    scriptName.append(argv[2]);
    scriptName.push_back('\'');
  }
  std::string text;
  std::FILE* in = fromStdin ? stdin : std::fopen(argv[2], "rb");
  bool readable = in != nullptr && ReadAll(in, text);
  const int readErrno = errno;
  if (in != nullptr && !fromStdin) std::fclose(in);
  if (!readable) {
    std::fprintf(stderr, "viewer-script: cannot read script %s: %s\n", scriptName.c_str(), std::strerror(readErrno));
    return 2;
  }

  std::string error;
  int status = viewer_script::RunScript(
      text, *program, [](const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }, &error);
  if (status != 0) std::fprintf(stderr, "viewer-script: %s\n", error.c_str());
  // The trace is the result: a trace that could not be written all (a full disk, a closed
  // pipe's reader gone) is a failure, never a silent success.
  errno = 0;
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const int writeErrno = errno;
  if (std::fclose(stdout) != 0 || !written) {
    const int why = writeErrno != 0 ? writeErrno : errno;
    std::fprintf(stderr, "viewer-script: cannot write the output: %s\n", why != 0 ? std::strerror(why) : "write error");
    if (status == 0) status = 1;
  }
  return status;
}
