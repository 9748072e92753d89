// Common controls. Nothing needs registering on Linux: the call exists so that start-up runs as written.
#pragma once

void InitCommonControls();
