// SDL scancodes to the Win32 virtual-key codes the system uses.
#pragma once

namespace platform::sdl {

// The virtual-key code of an SDL scancode (left and right Shift, Control and Alt give their own codes,
// 0xA0-0xA5); 0 for scancodes without one.
int VirtualKeyFromScancode(int scancode);
// The PC keyboard scan code (low byte) and whether it is an extended key, for a key message's lParam.
int PcScanCode(int scancode, bool* extended);

}  // namespace platform::sdl
