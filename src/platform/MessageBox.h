#pragma once
// Message boxes owned by the main window: a text, a caption, one of the
// standard icons and OK, Yes/No or Yes/No/Cancel, returning the standard
// results. They are modal and keep the main loop running.
#include <functional>
#include <optional>
#include <string>

#include "MainWindow.h"

namespace vexlo::platform {

// Buttons and icons, combined with |, and the results, as callers know them.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr const char* kAppCaption = "Vexlo";

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned flags = MB_OK;
    bool owned = true;  // owned by the main window (or by `owner` when given)
    GtkWindow* owner = nullptr;
    [[nodiscard]] unsigned Buttons() const { return flags & 0xF; }
    [[nodiscard]] unsigned Icon() const { return flags & 0xF0; }
};

// Runs before every message box is shown; a result it returns answers the
// box without showing it (test hosts and the scenario runner use this).
using MessageBoxHook = std::function<std::optional<int>(const MessageBoxRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);
// Runs before every message box; the page host flushes pending page writes.
void SetBeforeMessageBox(std::function<void()> callback);

int MessageBox(const std::string& text, unsigned flags, const std::string& caption = kAppCaption);

// A page script's alert: its text with a warning icon and OK, over the window
// the page is shown in (the main window or a dialog). While a hook is set the
// hook takes the alert instead, as closed with OK (the scenario runner).
using PageAlertHook = std::function<void(const std::string& text)>;
void SetPageAlertHook(PageAlertHook hook);
void PageAlert(const std::string& text, GtkWindow* owner);
// A message box with no owner window (start-up failures).
int MessageBoxUnowned(const std::string& text, unsigned flags, const std::string& caption = kAppCaption);

}  // namespace vexlo::platform
