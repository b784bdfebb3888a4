// The program registry: every viewer program's description, in one list. Adding a program
// means its folder (forms, entry and description) and one line in ProgramRegistry.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/Program.h"

namespace programs {

std::span<const platform::Program* const> Programs();

// The program of that name; null when there is none.
const platform::Program* FindProgram(std::string_view name);

// The names of all programs joined with `separator` ("calvora|vespira"), for usage lines.
std::string ProgramNames(std::string_view separator);

}  // namespace programs
