// The scenario source's command names and parameter names: each command code with its name (the translator
// class without "CTrans") and the named parameters of its record ("p" + index for integers, "s" + index for
// strings), with what the writer knows of each: its value when the source leaves it out, whether the command
// cannot run without it, the range the documentation gives, and the on/off switch that giving it turns on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

struct ScenarioParam {
  std::string name;
  bool text = false;  // a string parameter (str[index]) rather than an integer (param[index])
  int index = 0;
  std::int32_t defaultValue = 0;  // the value written when the source does not set the field
  bool required = false;          // the command does nothing useful without it: leaving it out is an error
  bool ranged = false;            // values outside [min, max] are warned about
  std::int32_t min = 0;
  std::int32_t max = 0;
  int switchIndex = -1;  // setting this parameter sets param[switchIndex] to 1 unless the source sets it itself
};

struct ScenarioCommand {
  int code;
  std::string name;
  std::vector<ScenarioParam> params;
};

// Null when no command has that name (or code).
const ScenarioCommand* FindScenarioCommand(const std::string& name);
const ScenarioCommand* FindScenarioCommand(int code);
const std::vector<ScenarioCommand>& ScenarioCommands();

// One line per command and parameter with its field, default, range, switch and whether it is required
// (the text of `orvane-scenario --help`).
std::string DescribeScenarioCommands();

// The same as a Markdown table, a row per command (the command reference of docs/scenario.md, which
// `orvane-scenario reference` writes and checks).
std::string ScenarioCommandReference();

}  // namespace VaduZiriZOV4er::Tools
