/*
 * Keeps the viewer programs' descriptions in one fixed array; Programs exposes it as a span,
 * FindProgram scans it in order for an exact name, and ProgramNames joins its names.
 */
#include "programs/ProgramRegistry.h"

#include <array>

#include "calvora/CalvoraUnit1.h"
#include "vespira/VespiraUnit1.h"

namespace programs {
namespace {

constexpr std::array<const platform::Program*, 2> Registry = {&calvora::Program, &vespira::Program};

}  // namespace

std::span<const platform::Program* const> Programs() { return Registry; }

const platform::Program* FindProgram(std::string_view name) {
  for (const platform::Program* program : Registry)
    if (program->Name == name) return program;
  return nullptr;
}

std::string ProgramNames(std::string_view separator) {
  std::string names;
  for (const platform::Program* program : Registry) {
    // The separator goes only between names, never before the first or after the last.
    if (!names.empty()) names += separator;
    names += program->Name;
  }
  return names;
}

}  // namespace programs
