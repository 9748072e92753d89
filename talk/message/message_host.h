// What the message side's tasks (the text task, the backlog, the window and the wait mark) reach through the
// message manager that owns them. The message manager implements it; tests give the tasks a small fake.
#pragma once

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;

class ITalkMessageHost {
 public:
  // The settings record the tasks read (borrowed; lives as long as the talk).
  virtual CConfigData* GetConfigData() = 0;
  // True while the talk skips (the message voice stays silent then).
  virtual bool IsSkipping() = 0;

  // -- message text task, wait mark and choices

  // -- message window and backlog

  virtual ~ITalkMessageHost() = default;
};

}  // namespace VaduZiriZOV4er::GameLibrary
