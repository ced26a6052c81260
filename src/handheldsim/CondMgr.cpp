// Stand-in for the handheld's conduit manager library: conduit registrations
// are files in the per-person state folder (HandheldState.h); the
// synchronisation manager it names is the program "HotSync" in the library's
// own folder.
#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "HandheldState.h"

namespace fs = std::filesystem;
using vexlo::handheldsim::Home;

namespace {
// -1003 and -1005 must keep the values of kCmErrNotInstalled and kCmErrCreatorInUse in
// DesktopSoftware.h, because callers compare against those.
constexpr long kErrNotInstalled = -1003;
constexpr long kErrCreatorInUse = -1005;
constexpr long kErrRegistry = -1006;
constexpr long kErrBufferTooSmall = -1010;
constexpr long kErrInvalidCreator = -1012;
constexpr long kErrInvalidPointer = -1013;
constexpr long kErrInvalidType = -1015;

// Asks the loader which file holds this function's own address, so the answer does not depend on
// the current directory. "/opt/sim/libCondMgr.so" gives "/opt/sim"; a name without a slash gives
// ".", and a failed lookup gives an empty string.
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A creator id is four letters or digits.
bool ValidCreator(const char* creator) {
    if (!creator || std::strlen(creator) != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const char c = creator[i];
        // The id is used as a file name by ConduitFile, so slashes and dots must not get through.
        // The explicit ranges also keep the answer independent of the locale.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Expects an id that ValidCreator has already accepted.
fs::path ConduitFile(const char* creator) { return Home() / "conduits" / creator; }

std::map<std::string, std::string> ReadConduit(const fs::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Splits at the first '=' only, so a value may contain more of them: "Name=/a=b" gives the
        // key "Name" and the value "/a=b". A line without '=' is dropped, and a file that cannot
        // be opened gives an empty map.
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// Replaces the whole registration. The text goes to a ".part" file that is then renamed over the
// old one, so a reader finds either the old or the new registration, not half of one.
long WriteConduit(const fs::path& file, const std::map<std::string, std::string>& values) {
    const fs::path part = file.string() + ".part";
    {
        // The inner block ends the stream's life, and so flushes it, before the rename.
        std::ofstream out(part, std::ios::trunc);
        for (const auto& [key, value] : values) out << key << "=" << value << "\n";
        if (!out) return kErrRegistry;
    }
    std::error_code ec;
    fs::rename(part, file, ec);
    return ec ? kErrRegistry : 0;
}

// Changes one key by reading the registration, editing the map and writing it all back; the other
// keys are kept. It never creates a registration, so CmInstallCreator has to come first.
long SetValue(const char* creator, const char* key, const std::string& value) {
    if (!ValidCreator(creator)) return kErrInvalidCreator;
    const fs::path file = ConduitFile(creator);
    std::error_code ec;
    if (!fs::exists(file, ec)) return kErrNotInstalled;
    // A line break would end the "key=value" line early, and the rest would be read back as
    // another entry.
    if (value.find('\n') != std::string::npos) return -1008;  // unable to set conduit value
    auto values = ReadConduit(file);
    values[key] = value;
    return WriteConduit(file, values);
}

// Adding and removing share one path: the list is read without the given entry, which is appended
// again only for `add`. Registering twice therefore leaves one entry, moved to the end, and
// unregistering an unknown path still returns 0.
long EditNotifiers(const char* path, bool add) {
    if (!path) return kErrInvalidPointer;
    std::error_code ec;
    fs::create_directories(Home(), ec);
    std::vector<std::string> lines;
    {
        std::ifstream in(Home() / "notifiers");
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line != path) lines.push_back(line);
    }
    if (add) lines.emplace_back(path);
    std::ofstream out(Home() / "notifiers", std::ios::trunc);
    for (const auto& line : lines) out << line << "\n";
    return out ? 0 : kErrRegistry;
}
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

// Writes the full path of the synchronisation manager into `path`; `size`
// holds the buffer size and receives the length written. 0 on success.
EXPORT long CmGetHotSyncExecPath(char* path, int* size) {
    if (!path || !size || *size <= 0) return kErrInvalidPointer;
    const std::string manager = OwnFolder() + "/HotSync";
    // The extra byte is for the terminating zero. "/opt/sim/HotSync" has 16 characters and needs a
    // buffer of 17: a smaller one fails with 17 in `size`, while success reports 16.
    if (manager.size() + 1 > static_cast<size_t>(*size)) {
        *size = static_cast<int>(manager.size() + 1);
        return kErrBufferTooSmall;
    }
    std::memcpy(path, manager.c_str(), manager.size() + 1);
    *size = static_cast<int>(manager.size());
    return 0;
}

// Registers a new creator (type 1: an application conduit). 0 when it was
// newly installed; -1005 when the creator is already registered.
EXPORT long CmInstallCreator(const char* creator, int type) {
    if (!ValidCreator(creator)) return kErrInvalidCreator;
    if (type != 1) return kErrInvalidType;
    std::error_code ec;
    fs::create_directories(Home() / "conduits", ec);
    if (ec) return kErrRegistry;
    const fs::path file = ConduitFile(creator);
    // An existing registration is left as it is, with the values set on it earlier.
    if (fs::exists(file, ec)) return kErrCreatorInUse;
    return WriteConduit(file, {{"Creator", creator}, {"Type", std::to_string(type)}});
}

EXPORT long CmSetCreatorName(const char* creator, const char* conduitPath) {
    // The null check must come before the call, since SetValue takes a std::string and one cannot
    // be built from a null pointer.
    return conduitPath ? SetValue(creator, "Name", conduitPath) : kErrInvalidPointer;
}

EXPORT long CmSetCreatorDirectory(const char* creator, const char* directory) {
    return directory ? SetValue(creator, "Directory", directory) : kErrInvalidPointer;
}

EXPORT long CmSetCreatorPriority(const char* creator, unsigned long priority) {
    return SetValue(creator, "Priority", std::to_string(priority));
}

EXPORT long CmSetCreatorInfo(const char* creator, const char* info) {
    return info ? SetValue(creator, "Information", info) : kErrInvalidPointer;
}

EXPORT long CmSetCreatorIntegrate(const char* creator, unsigned long integrate) {
    return SetValue(creator, "Integrate", std::to_string(integrate));
}

// Removes a creator's registration; -1003 when it was not installed.
EXPORT long CmRemoveConduitByCreatorID(const char* creator) {
    if (!ValidCreator(creator)) return kErrInvalidCreator;
    std::error_code ec;
    const fs::path file = ConduitFile(creator);
    if (!fs::exists(file, ec)) return kErrNotInstalled;
    // fs::remove also returns false when the file vanished after the check above; that counts as a
    // failure here too.
    return fs::remove(file, ec) && !ec ? 0 : -1002;  // unable to delete conduit
}

EXPORT long NmRegister(const char* notifierPath) { return EditNotifiers(notifierPath, true); }

EXPORT long NmUnregister(const char* notifierPath) { return EditNotifiers(notifierPath, false); }
