// Stand-in for the handheld's conduit manager library. It keeps no state of
// its own yet: the synchronisation manager it names is the program "HotSync"
// in the library's own folder.
#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace

extern "C" {

// Writes the full path of the synchronisation manager into `path`; `size`
// holds the buffer size and receives the length written. 0 on success.
__attribute__((visibility("default"))) long CmGetHotSyncExecPath(char* path, int* size) {
    if (!path || !size || *size <= 0) return -1;
    const std::string manager = OwnFolder() + "/HotSync";
    if (manager.size() + 1 > static_cast<size_t>(*size)) {
        *size = static_cast<int>(manager.size() + 1);
        return -2;  // buffer too small
    }
    std::memcpy(path, manager.c_str(), manager.size() + 1);
    *size = static_cast<int>(manager.size());
    return 0;
}
}
