#pragma once
// A shared library loaded by name when it is first needed (dlopen) instead of being linked:
// the program's start then does not load libraries that only some runs use, with everything
// they bring (PulseAudio with libsndfile and its codecs for the alarms' sound, the indicator
// libraries for a tray icon on a StatusNotifier host). A loaded library stays loaded until the
// program ends: these register GObject types, which cannot be unloaded. The package declares
// each in its Depends by hand (data/Packaging.cmake), as dpkg-shlibdeps sees only the linked
// ones.
namespace vexlo::platform {

class LoadedLibrary {
public:
    // `soname`: the library's file name with its ABI version (libpulse-simple.so.0).
    explicit LoadedLibrary(const char* soname);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // The function `name` as the type F (decltype of its declaration in the library's
    // header); null when the library or the function is missing.
    template <typename F>
    F* Function(const char* name) const {
        return reinterpret_cast<F*>(Symbol(name));
    }

private:
    void* Symbol(const char* name) const;
    void* handle_ = nullptr;
};

// The library's function `name` with the type its header declares.
#define VEXLO_LOADED_FUNCTION(library, name) (library).Function<decltype(name)>(#name)

}  // namespace vexlo::platform
