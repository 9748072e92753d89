// The scenario source's command names and parameter names: each command code with its name (the translator
// class without "CTrans") and the named parameters of its record ("p" + index for integers, "s" + index for
// strings).
#pragma once

#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

struct ScenarioParam {
  std::string name;
  bool text;  // a string parameter (str[index]) rather than an integer (param[index])
  int index;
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

}  // namespace VaduZiriZOV4er::Tools
