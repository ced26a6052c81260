/*
 * Finds the per-user folder and the delivered files, and fills the first from the second.
 * Environment variables take precedence in both searches. Filling only adds what is absent, so it
 * can run at every start, and it reports failure as text in the result. It stops at the first
 * error, and files copied by then stay in place, so the next run carries on from there.
 */
#include "WorkingFolder.h"

#include <cstdlib>
#include <system_error>

#include "platform/AtomicFile.h"

#if !defined(VEXLO_DELIVERY_DIR) || !defined(VEXLO_BUILD_DIR) || !defined(VEXLO_DELIVERY_FROM_PROGRAM)
#error "the build gives the delivery folders"
#endif

namespace fs = std::filesystem;

namespace vexlo::shell {

fs::path DefaultWorkingFolder() {
    // A variable that is set but empty counts as unset, here and in the steps below.
    if (const char* home = std::getenv("VEXLO_HOME"); home && *home) return home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "vexlo";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/vexlo";
    return fs::current_path() / "vexlo";
}

fs::path DeliveryFolder() {
    if (const char* dir = std::getenv("VEXLO_DELIVERY"); dir && *dir) return dir;
    std::error_code ec;
    // If the link cannot be read, an empty path goes on, which skips both existence tests in
    // DeliveryFolderFor.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return DeliveryFolderFor(ec ? fs::path() : program);
}

fs::path DeliveryFolderFor(const fs::path& program) {
    std::error_code ec;
    const fs::path installed = (program.parent_path() / VEXLO_DELIVERY_FROM_PROGRAM).lexically_normal();
    if (!program.empty() && fs::is_directory(installed, ec)) return installed;
    const fs::path build = fs::weakly_canonical(VEXLO_BUILD_DIR, ec);
    // Both sides are resolved first, so that a symbolic link cannot hide where the program lies.
    // With the build in /b, /b/src/x becomes src/x and is inside, while /usr/bin/x becomes
    // ../usr/bin/x and is outside.
    const fs::path inBuild = fs::weakly_canonical(program, ec).lexically_relative(build);
    if (!program.empty() && !build.empty() && !inBuild.empty() && *inBuild.begin() != "..") return VEXLO_DELIVERY_DIR;
    return installed;
}

namespace {
// Copies under a temporary name first, so a half-copied file never stands
// under the real name.
bool CopyNew(const fs::path& from, const fs::path& to, std::error_code& ec) {
    const fs::path tmp = to.string() + ".part";
    // Overwriting lets a .part file left by an interrupted run be replaced.
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(tmp, to, ec);
    if (ec) fs::remove(tmp);
    return !ec;
}
}  // namespace

PrepareResult PrepareWorkingFolder(const fs::path& workingFolder, const fs::path& deliveryFolder) {
    PrepareResult result;
    std::error_code ec;
    for (const char* sub : {"res", "images"}) {
        fs::create_directories(workingFolder / sub, ec);
        if (ec) {
            result.error = "Cannot create " + (workingFolder / sub).string() + ": " + ec.message();
            return result;
        }
    }
    // Replacements a crash or a kill cut short: the files they were to
    // replace are whole, their temporaries are not.
    for (const fs::path& folder : {workingFolder, workingFolder / "res", workingFolder / "images"})
        platform::RemoveLeftoverTemporaries(folder);
    if (!fs::is_directory(deliveryFolder, ec)) {
        result.error = "The delivered files are missing: " + deliveryFolder.string();
        return result;
    }
    // An error from opening the folder, from a step of the walk or from the body ends the loop
    // with ec set, and the one check after it reports them all.
    for (auto it = fs::recursive_directory_iterator(deliveryFolder, ec); !ec && it != fs::end(it); it.increment(ec)) {
        // Lexically: a delivered file may be a link (an installation keeps
        // binaries in its library folder), and its place is the link's.
        const fs::path relative = it->path().lexically_relative(deliveryFolder);
        // Such a path would put the target outside the working folder, or on the folder itself.
        if (relative.empty() || *relative.begin() == "..") {
            ec = std::make_error_code(std::errc::invalid_argument);
            break;
        }
        const fs::path target = workingFolder / relative;
        if (it->is_directory(ec)) {
            // The walk meets a folder before its contents, so the parent exists when a file is
            // copied.
            fs::create_directories(target, ec);
        } else if (!fs::exists(target, ec)) {
            if (!CopyNew(it->path(), target, ec)) break;
            result.copied.push_back(relative);
        }
        if (ec) break;
    }
    if (ec) {
        result.error = "Cannot prepare the working folder " + workingFolder.string() + ": " + ec.message();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace vexlo::shell
