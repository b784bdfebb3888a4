// Parametrized tests as named rows: a failing row names itself and runs alone with
// --gtest_filter. Rows over "each program" take the registry's programs.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Program.h"
#include "programs/ProgramRegistry.h"

namespace platform {

// A program in a row's printed parameter: its name.
inline void PrintTo(const Program* program, std::ostream* out) { *out << (program != nullptr ? program->Name : "(none)"); }

}  // namespace platform

namespace testing_support {

// `text` as a test name: letters and digits kept, every other run of characters one '_'.
inline std::string RowName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "row" : name;
}

// The name generator of rows whose parameter has a Name.
struct RowNamed {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return RowName(info.param.Name);
  }
};

// The registry's programs, as rows.
inline std::vector<const platform::Program*> AllPrograms() {
  const auto registry = programs::Programs();
  return {registry.begin(), registry.end()};
}

// The name generator of rows over the registry's programs.
struct ProgramRowName {
  std::string operator()(const testing::TestParamInfo<const platform::Program*>& info) const {
    return RowName(info.param->Name);
  }
};

// One time per frame of one program, as a row.
struct TimeOfProgram {
  const platform::Program* Program;
  std::size_t Time;  // the row of the program's TimesPerFrame
  std::string Name = RowName(std::string(Program->Name) + " " + std::string(Program->TimesPerFrame[Time].Seconds));
  int32_t ColumnStep() const { return Program->TimesPerFrame[Time].ColumnStep; }
};

inline void PrintTo(const TimeOfProgram& row, std::ostream* out) { *out << row.Name; }

// Every time per frame of every program of the registry.
inline std::vector<TimeOfProgram> EveryTimePerFrame() {
  std::vector<TimeOfProgram> rows;
  for (const platform::Program* program : AllPrograms())
    for (std::size_t time = 0; time < program->TimesPerFrame.size(); ++time) rows.push_back({program, time});
  return rows;
}

}  // namespace testing_support
