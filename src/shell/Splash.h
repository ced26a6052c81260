#pragma once
// The start-up splash: a picture, "Please wait Vexlo starting.......", the
// version and a progress bar that fills in eleven ticks of 50 ms. It is the
// program's first window: shown before the page engine, the database and
// the tray are set up, while the program comes up underneath it, and it
// never holds the start: it closes itself after its ticks (or earlier, when
// a dialog of the start must be seen).
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkProgressBar GtkProgressBar;

namespace vexlo::shell {

class Splash {
public:
    // Shows the splash and returns once it has been drawn (or after a
    // second at most, on a display that does not draw it).
    Splash();
    ~Splash();
    // Starts drawing the splash's picture on a thread of its own, for the
    // splash made later: its text loads the font configuration the first
    // time (about 15 ms), which can then go on while GTK starts.
    static void DrawPictureAhead();
    Splash(const Splash&) = delete;
    Splash& operator=(const Splash&) = delete;

    // Closes it now; nothing happens when it has closed already.
    void Close();
    [[nodiscard]] bool IsOpen() const { return window_ != nullptr; }

private:
    GtkWidget* window_ = nullptr;
    GtkProgressBar* bar_ = nullptr;
    unsigned tickSource_ = 0;
    int counter_ = 1;
};

}  // namespace vexlo::shell
