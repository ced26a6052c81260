#pragma once
// Where the stand-in for the handheld's desktop software keeps its state: one
// folder per person (not per installation), shared by its libraries and its
// HotSync manager:
//   $VEXLO_HANDHELD_HOME, else $XDG_DATA_HOME/vexlo-handheld,
//   else ~/.local/share/vexlo-handheld.
// Inside:
//   users                  the HotSync users, one name a line
//   install/<user>/<file>  files queued for a user's next synchronisation
//   installed/<user>/      files the last synchronisations carried over
//   conduits/<creator>     a registered conduit: "key=value" lines
//   notifiers              registered notifier libraries, one path a line
//   HotSync.lock           locked (fcntl) by the running manager
//   HotSync.close          asks the manager to end
//   HotSync.sync           asks the manager to synchronise
//   HotSync.syncing        present while a synchronisation runs
//   HotSync.synced         the number of synchronisations finished
//   HotSync.log            one line per manager start, refusal and stop
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexlo::handheldsim {

inline std::filesystem::path Home() {
    if (const char* home = std::getenv("VEXLO_HANDHELD_HOME"); home && *home) return home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vexlo-handheld";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/vexlo-handheld";
    return std::filesystem::temp_directory_path() / ("vexlo-handheld-" + std::to_string(getuid()));
}

// A user name as a folder name: bytes other than letters, digits, blank, '-'
// and '_' are written as %XX, so no name can leave its folder.
inline std::string UserFolderName(const std::string& user) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : user) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
            c == '_') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out.empty() ? "%" : out;
}

inline std::vector<std::string> Users(const std::filesystem::path& home) {
    std::vector<std::string> users;
    std::ifstream in(home / "users");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) users.push_back(line);
    return users;
}

inline bool WriteUsers(const std::filesystem::path& home, const std::vector<std::string>& users) {
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    const auto part = home / "users.part";
    {
        std::ofstream out(part, std::ios::trunc);
        for (const auto& user : users) out << user << "\n";
        if (!out) return false;
    }
    std::filesystem::rename(part, home / "users", ec);
    return !ec;
}

// The manager holds a write lock on HotSync.lock for its whole life. Asking
// whether it does (F_GETLK) takes no lock, so a look never keeps a manager
// that is just starting from taking it.
inline bool TakeManagerLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// Whether a manager holds the lock of this state folder.
inline bool ManagerRunning(const std::filesystem::path& home) {
    const int fd = ::open((home / "HotSync.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace vexlo::handheldsim
