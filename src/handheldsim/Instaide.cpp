// Stand-in for the install aide library: the HotSync users of the per-person
// state folder and the queue of files each receives at its next
// synchronisation.
#include <algorithm>
#include <cstring>
#include <string>

#include "HandheldState.h"

namespace fs = std::filesystem;
using namespace vexlo::handheldsim;

#define EXPORT extern "C" __attribute__((visibility("default")))

// The number of HotSync users.
EXPORT int PltGetUserCount() { return static_cast<int>(Users(Home()).size()); }

// The name of the user at `index` into `name` (a buffer of *size bytes);
// *size receives the length. 0 on success, -1 for a bad index, -2 when the
// buffer is too small.
EXPORT int PltGetUser(unsigned int index, char* name, short* size) {
    if (!name || !size || *size <= 0) return -1;
    const auto users = Users(Home());
    if (index >= users.size()) return -1;
    const std::string& user = users[index];
    if (user.size() + 1 > static_cast<size_t>(*size)) {
        *size = static_cast<short>(std::min<size_t>(user.size() + 1, 32767));
        return -2;
    }
    std::memcpy(name, user.c_str(), user.size() + 1);
    *size = static_cast<short>(user.size());
    return 0;
}

// Queues a copy of the file for the user's next synchronisation. 0 on
// success, -1 for an unknown user, -2 when the file cannot be copied.
EXPORT int PltInstallFile(const char* user, const char* filePath) {
    if (!user || !filePath) return -1;
    const fs::path home = Home();
    const auto users = Users(home);
    if (std::find(users.begin(), users.end(), std::string(user)) == users.end()) return -1;
    const fs::path source = filePath;
    const fs::path queue = home / "install" / UserFolderName(user);
    std::error_code ec;
    fs::create_directories(queue, ec);
    if (ec || !fs::is_regular_file(source, ec)) return -2;
    const fs::path part = queue / (source.filename().string() + ".part");
    fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(part, queue / source.filename(), ec);
    if (ec) {
        fs::remove(part, ec);
        return -2;
    }
    return 0;
}
