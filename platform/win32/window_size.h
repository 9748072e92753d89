// The kinds of change WM_SIZE reports (its wParam).
#pragma once

#include "platform/win32/types.h"

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
