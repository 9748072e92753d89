#include "game/app/change_window_type.h"

CChangeWindowType::CChangeWindowType() {
  // On failure the record keeps its defaults.
  data.Load();
}

CChangeWindowType::~CChangeWindowType() = default;
