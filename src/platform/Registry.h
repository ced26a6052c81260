#pragma once
// The per-user settings store: keys and values below HKEY_CURRENT_USER, kept in
// one file. Key paths and value names are compared without regard to case;
// values are DWORDs or strings. Every change rewrites the file atomically.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo::platform {

inline constexpr const char* kZeltInfoKey = "Software\\Microsoft\\Windows\\CurrentVersion\\ZeltInfo";
inline constexpr const char* kTipKey = "Software\\Microsoft\\windows\\CurrentVersion\\KorvaneKey15";
inline constexpr const char* kAppProfileKey = "Software\\Local AppWizard-Generated Applications";
inline constexpr const char* kPageSetupKey = "Software\\Microsoft\\Internet Explorer\\PageSetup";
inline constexpr const char* kIeMainKey = "Software\\Microsoft\\Internet Explorer\\Main";

class Registry {
public:
    explicit Registry(std::filesystem::path file);

    // The store of the current user: $VEXLO_REGISTRY, else
    // $XDG_CONFIG_HOME/vexlo/registry, else ~/.config/vexlo/registry.
    static Registry& Current();
    static std::filesystem::path DefaultLocation();
    // Points Current() at another file (tests, the scenario runner).
    static void SetCurrentLocation(const std::filesystem::path& file);

    [[nodiscard]] const std::filesystem::path& File() const { return file_; }

    // Creates the key and its parents if missing; true when it exists afterwards.
    bool CreateKey(std::string_view key);
    // True when the key exists, as opening it for writing would report.
    [[nodiscard]] bool KeyExists(std::string_view key) const;
    [[nodiscard]] std::optional<std::uint32_t> ReadDword(std::string_view key, std::string_view name) const;
    [[nodiscard]] std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
    // Writing needs an existing key (as a key opened for writing); false otherwise.
    bool WriteDword(std::string_view key, std::string_view name, std::uint32_t value);
    bool WriteString(std::string_view key, std::string_view name, std::string_view value);
    bool DeleteValue(std::string_view key, std::string_view name);

    // Test seam: called after the new contents are on disk under the temporary
    // name and before they replace the file.
    static void SetBeforeReplaceHook(std::function<void()> hook);

private:
    struct Store;
    template <typename Change>
    bool Modify(Change&& change);
    [[nodiscard]] Store Load() const;

    std::filesystem::path file_;
};

}  // namespace vexlo::platform
