/*
 * Keeps settings as text, with bracketed key lines followed by quoted names and their values, and
 * parses the whole file anew for each operation. A read looks its value up in a temporary Store. A
 * change goes through Modify, which locks, parses, lets a callback edit the Store and renames a
 * finished copy over the file; readers therefore take no lock, as they open either the old file or
 * the new one. Value writes do not create keys, so CreateKey has to come first.
 */
#include "Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

namespace vexlo::platform {

namespace {

constexpr const char* kHeader = "; Vexlo settings (HKEY_CURRENT_USER)";

std::string Lower(std::string_view s) {
    std::string out(s);
    // The inner cast matters for bytes above 0x7F: where char is signed they would reach tolower
    // as negative numbers, for which it is undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Key paths are compared case-blind and without stray or doubled separators.
std::string NormaliseKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '/' ) c = '\\';
        // Drops leading and repeated separators, and the loop below strips the trailing one:
        // "/Software//Fonts/" becomes "Software\Fonts". Letter case survives, so the path can be
        // written back as first spelled.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// Parse works line by line and Unquote stops at a bare quote, so line breaks, quotes and
// backslashes must not appear raw inside a value.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Reads a quoted string starting at s[pos] == '"'; advances pos past it.
std::optional<std::string> Unquote(const std::string& s, size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < s.size()) {
            c = s[++pos];
            // Any escaped character other than n or r stands for itself, which covers the
            // backslash and the quote that Escape writes.
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += c;
        }
    }
    // The closing quote is missing, so the text is refused rather than returned in part.
    return std::nullopt;
}

std::mutex g_currentMutex;
std::unique_ptr<Registry> g_current;
std::function<void()> g_beforeReplace;

// Holds an exclusive lock for the lifetime of the object. It locks a sibling file because the
// settings file is replaced by rename: a process waiting on the old file would end up with a lock
// that no longer excludes anyone. Closing the descriptor releases the lock.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file) {
        fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

struct Registry::Store {
    // isDword decides which of dword and text counts; the other stays at its default.
    struct Entry {
        std::string name;  // as first written
        bool isDword = false;
        std::uint32_t dword = 0;
        std::string text;
    };
    struct Key {
        std::string path;  // as first written
        std::vector<Entry> values;
        // The result points into the values vector, so it must not be used after an entry is added
        // or erased.
        Entry* Find(std::string_view name) {
            for (auto& e : values)
                if (Lower(e.name) == Lower(name)) return &e;
            return nullptr;
        }
    };
    std::map<std::string, Key> keys;  // by lower-case normalised path

    Key* FindKey(std::string_view key) {
        auto it = keys.find(Lower(NormaliseKey(key)));
        return it == keys.end() ? nullptr : &it->second;
    }
    void AddKey(std::string_view key) {
        std::string path = NormaliseKey(key);
        // Creating a key creates its parents, as the platform registry does.
        for (size_t pos = 0; pos != std::string::npos;) {
            pos = path.find('\\', pos + 1);
            std::string part = path.substr(0, pos);
            // For A\B\C this adds A, A\B and A\B\C in turn; the last search finds no separator, so
            // substr takes the whole path and the loop ends. A key already present keeps its
            // values and first spelling.
            keys.try_emplace(Lower(part), Key{part, {}});
        }
    }

    // Lines that cannot be read are skipped, not reported, and they and any comments do not enter
    // the Store, so the next rewrite leaves them out.
    static Store Parse(std::istream& in) {
        Store store;
        Key* current = nullptr;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == ';') continue;
            if (line.front() == '[' && line.back() == ']') {
                store.AddKey(line.substr(1, line.size() - 2));
                current = store.FindKey(line.substr(1, line.size() - 2));
                continue;
            }
            // A value line before the first key line belongs to no key.
            if (!current) continue;
            size_t pos = 0;
            auto name = Unquote(line, pos);
            if (!name || pos >= line.size() || line[pos] != '=') continue;
            ++pos;
            Entry e{*name, false, 0, {}};
            if (line.compare(pos, 6, "dword:") == 0) {
                char* end = nullptr;
                const unsigned long v = std::strtoul(line.c_str() + pos + 6, &end, 16);
                // No hexadecimal digit followed the prefix, so there is no value to keep.
                if (end == line.c_str() + pos + 6) continue;
                e.isDword = true;
                e.dword = static_cast<std::uint32_t>(v);
            } else if (auto text = Unquote(line, pos)) {
                e.text = *text;
            } else {
                continue;
            }
            // When a name occurs twice under one key, the later line wins.
            if (Entry* existing = current->Find(e.name)) *existing = e;
            else current->values.push_back(e);
        }
        return store;
    }

    // Keys come out in map order and values in stored order, so equal stores give equal text;
    // Modify relies on this to detect that nothing changed.
    [[nodiscard]] std::string Serialise() const {
        std::ostringstream out;
        out << kHeader << "\n";
        for (const auto& [lower, key] : keys) {
            out << "\n[" << key.path << "]\n";
            for (const auto& e : key.values) {
                out << '"' << Escape(e.name) << "\"=";
                if (e.isDword) {
                    char buf[16];
                    // Eight hexadecimal digits, as Parse reads them back: 10 is written as
                    // dword:0000000a.
                    std::snprintf(buf, sizeof buf, "dword:%08x", e.dword);
                    out << buf;
                } else {
                    out << '"' << Escape(e.text) << '"';
                }
                out << "\n";
            }
        }
        return out.str();
    }
};

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path Registry::DefaultLocation() {
    // A variable that is set but empty counts as not set, here and for the two below.
    if (const char* explicitFile = std::getenv("VEXLO_REGISTRY"); explicitFile && *explicitFile)
        return explicitFile;
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
    else base = std::filesystem::temp_directory_path();
    return base / "vexlo" / "registry";
}

Registry& Registry::Current() {
    std::lock_guard lock(g_currentMutex);
    if (!g_current) g_current = std::make_unique<Registry>(DefaultLocation());
    return *g_current;
}

void Registry::SetCurrentLocation(const std::filesystem::path& file) {
    std::lock_guard lock(g_currentMutex);
    // The former object is destroyed here, so a reference obtained from Current earlier must not
    // be used afterwards.
    g_current = std::make_unique<Registry>(file);
}

void Registry::SetBeforeReplaceHook(std::function<void()> hook) { g_beforeReplace = std::move(hook); }

Registry::Store Registry::Load() const {
    std::ifstream in(file_);
    // A file that cannot be opened reads as an empty store, so a first start needs no preparation.
    return in ? Store::Parse(in) : Store{};
}

// Runs one read-change-write cycle. The callback returns false to abandon the change, and Modify
// then returns false without writing; true means the file holds the resulting contents.
template <typename Change>
bool Registry::Modify(Change&& change) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    FileLock lock(file_);
    // Loading has to follow the locking, otherwise a change made by another process in between
    // would be overwritten with older contents.
    Store store = Load();
    const std::string before = store.Serialise();
    if (!change(store)) return false;

    const std::string data = store.Serialise();
    if (data == before && std::filesystem::exists(file_, ec)) return true;  // nothing changed: no rewrite
    // The temporary file sits beside the real one, because rename replaces atomically only within
    // one file system.
    const std::string tmp = file_.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t written = 0; ok && written < data.size();) {
        // A write may take only part of the data, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0) ok = false;
        else written += static_cast<size_t>(n);
    }
    // The contents must reach the disk before the rename, or a crash could leave the real name on
    // an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (g_beforeReplace) g_beforeReplace();
    if (::rename(tmp.c_str(), file_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable. A failure here does not change the
    // result, since the file has already been replaced.
    if (const int dir = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool Registry::CreateKey(std::string_view key) {
    if (KeyExists(key)) return true;
    return Modify([&](Store& s) {
        s.AddKey(key);
        return true;
    });
}

bool Registry::KeyExists(std::string_view key) const {
    Store s = Load();
    return s.FindKey(key) != nullptr;
}

std::optional<std::uint32_t> Registry::ReadDword(std::string_view key, std::string_view name) const {
    Store s = Load();
    Store::Key* k = s.FindKey(key);
    Store::Entry* e = k ? k->Find(name) : nullptr;
    // A value of the other type is treated as missing; nothing is converted.
    if (!e || !e->isDword) return std::nullopt;
    return e->dword;
}

std::optional<std::string> Registry::ReadString(std::string_view key, std::string_view name) const {
    Store s = Load();
    Store::Key* k = s.FindKey(key);
    Store::Entry* e = k ? k->Find(name) : nullptr;
    if (!e || e->isDword) return std::nullopt;
    return e->text;
}

bool Registry::WriteDword(std::string_view key, std::string_view name, std::uint32_t value) {
    return Modify([&](Store& s) {
        Store::Key* k = s.FindKey(key);
        if (!k) return false;
        Store::Entry e{std::string(name), true, value, {}};
        // An existing entry keeps its spelling of the name but takes the new type and value, so a
        // string can become a DWORD.
        if (Store::Entry* existing = k->Find(name)) *existing = {existing->name, true, value, {}};
        else k->values.push_back(e);
        return true;
    });
}

bool Registry::WriteString(std::string_view key, std::string_view name, std::string_view value) {
    return Modify([&](Store& s) {
        Store::Key* k = s.FindKey(key);
        if (!k) return false;
        if (Store::Entry* existing = k->Find(name)) *existing = {existing->name, false, 0, std::string(value)};
        else k->values.push_back({std::string(name), false, 0, std::string(value)});
        return true;
    });
}

bool Registry::DeleteValue(std::string_view key, std::string_view name) {
    return Modify([&](Store& s) {
        Store::Key* k = s.FindKey(key);
        if (!k) return false;
        const auto before = k->values.size();
        std::erase_if(k->values, [&](const Store::Entry& e) { return Lower(e.name) == Lower(name); });
        // Deleting a name that is not there returns false, and nothing is written.
        return k->values.size() != before;
    });
}

}  // namespace vexlo::platform
