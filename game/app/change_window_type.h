// CChangeWindowType: reads the settings record of the previous run ("cfg.sav" in the user data folder) before
// the window exists, so that the window opens at the size of the stored window type. A missing or unreadable
// record leaves the defaults (window type -1, the window-type switch 1).
#pragma once

#include "talk/record/config_data.h"

class CChangeWindowType {
 public:
  CChangeWindowType();
  virtual ~CChangeWindowType();
  CChangeWindowType(const CChangeWindowType&) = delete;
  CChangeWindowType& operator=(const CChangeWindowType&) = delete;

  const VaduZiriZOV4er::GameLibrary::CConfigData& GetConfig() const { return data; }

 private:
  VaduZiriZOV4er::GameLibrary::CConfigData data;
};
