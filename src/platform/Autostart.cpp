/*
 * Treats one desktop entry file as the whole record of whether the program starts at login.
 * StartsAtLogin parses it afresh on each call, and SetStartAtLogin deletes it or replaces it with
 * the text of AutostartEntryText. Nothing is cached, so an edit made by another program shows at
 * the next read.
 */
#include "Autostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "AppId.h"

namespace vexlo::platform {

namespace fs = std::filesystem;

namespace {
fs::path ConfigHome() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return config;
    const char* home = std::getenv("HOME");
    // Without a usable HOME the result is still an absolute path, /.config.
    return fs::path(home && *home ? home : "/") / ".config";
}

// Strips '\r' as well, because getline removes only the '\n' of a CRLF line end.
std::string Trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// write may take only part of the text, so each round goes on from `done`; a call interrupted by a
// signal is repeated.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

fs::path AutostartFile() { return ConfigHome() / "autostart" / (std::string(kAppId) + ".desktop"); }

std::string AutostartEntryText() {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vexlo\n"
           "Comment=Starts Vexlo hidden in the notification area so that meal alarms come\n"
           "Exec=vexlo -ShellMin\n"
           "Icon=" + std::string(kAppId) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool StartsAtLogin() {
    std::ifstream in(AutostartFile());
    if (!in) return false;
    bool inEntry = false;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (!line.empty() && line.front() == '[') {
            // Each group header switches this on or off, so keys of other groups, such as a
            // desktop action, do not count.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        // One switched-off key is enough, whatever follows it. `Hidden = true` matches after
        // trimming; `Hidden=True` does not.
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

bool SetStartAtLogin(bool on, std::string& error) {
    const fs::path file = AutostartFile();
    std::error_code ec;
    if (!on) {
        // remove also returns false when there was no file; only `ec` tells that from a failure,
        // so switching off twice succeeds.
        if (!fs::remove(file, ec) && ec) {
            error = "Cannot remove " + file.string() + ": " + ec.message();
            return false;
        }
        return true;
    }
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "Cannot create the folder " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // In the same folder, so that rename stays within one file system. The name ends in ".new",
    // not ".desktop", so a leftover is not taken for an entry.
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".new");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "Cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // Flushed before the rename, so that the final name does not come to stand for contents still
    // unwritten.
    const bool written = WriteAll(fd, AutostartEntryText()) && ::fsync(fd) == 0;
    // Saved because close can overwrite errno.
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        error = "Cannot write " + file.string() + ": " + std::strerror(written ? errno : writeErrno);
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        error = "Cannot write " + file.string() + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace vexlo::platform
