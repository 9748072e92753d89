// The talk's input of a frame, shared by every scene that runs a talk: the decide key (logical key 0), the
// cancel key (logical key 1) and the pointer handed to the talk's input chain, or none of them while the
// scene blocks the talk (a box, a question or a scene change holds the screen).
#pragma once

namespace VaduZiriZOV4er::Base::Input {
class CVirtualKey;
class IMouse;
}  // namespace VaduZiriZOV4er::Base::Input

namespace VaduZiriZOV4er::GameLibrary {

class CTalkManager;

constexpr int kTalkKeyDecide = 0;
constexpr int kTalkKeyCancel = 1;
// The pointer a blocked talk sees: far outside every button.
constexpr int kTalkBlockedPointer = -9999;

// Whether the talk used everything it was handed (false: input left over, such as a cancel nothing took).
// A mouse that is not valid gives the pointer (-1, -1).
bool HandTalkInput(CTalkManager& talk, Base::Input::IMouse* mouse, Base::Input::CVirtualKey* keys,
                   bool blocked = false);

}  // namespace VaduZiriZOV4er::GameLibrary
