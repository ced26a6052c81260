#include "LoadedLibrary.h"

#include <dlfcn.h>

namespace vexlo::platform {

// Every symbol resolved at once, so that a library that loads has all it needs; kept to
// itself, so that its symbols never stand in for another library's.
LoadedLibrary::LoadedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void* LoadedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace vexlo::platform
