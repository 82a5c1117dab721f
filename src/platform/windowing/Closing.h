// The program-wide closing state, and the drags the close must end.
#pragma once

namespace vornal::platform::windowSystem {

// From the start of the program's close on, no drag and no other nested
// event loop may start: the fade-out would wait in it until the mouse
// button is released. Setting it cancels a drag under way. The main
// window's WindowFade sets it when its fade-out begins.
void setClosing(bool closing);
bool isClosing();

// Held while the program's own drag runs its loop, so the close can end it.
class RunningDrag {
public:
    RunningDrag();
    ~RunningDrag();
    RunningDrag(const RunningDrag &) = delete;
    RunningDrag &operator=(const RunningDrag &) = delete;
};

} // namespace vornal::platform::windowSystem
