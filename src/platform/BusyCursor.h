#pragma once
// The busy cursor: while an object of this class lives, the pointer shows
// the system's "wait" cursor over the main window and everything in it (the
// page included), so a person sees that the program is working on something
// that takes a moment (a photo being converted and stored). Nested objects
// share one busy period; the cursors are put back when the outermost ends.
// Without a main window (or before it is shown) nothing happens.
namespace vexlo::platform {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Whether a busy period is running now.
    static bool Active();
};

}  // namespace vexlo::platform
