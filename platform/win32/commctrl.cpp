/*
 * Defines the common controls initialiser as an empty function without state.
 */
#include "platform/win32/commctrl.h"

void InitCommonControls() {}
