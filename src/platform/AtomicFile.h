#pragma once
// Replacing a file so that whoever reads it next (a page, or the program
// after a crash or a power cut) finds either the old file whole or the new
// one whole, never a part of either: the new contents are written under a
// temporary name in the same folder, flushed to the disk, and renamed over
// the old file; then the folder itself is flushed. The old file stays until
// the new one is complete. A temporary left behind by a write that never
// ended is removed by RemoveLeftoverTemporaries (at start-up).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vexlo::platform {

// Every temporary name begins with this; nothing else the program writes does.
inline constexpr std::string_view kTemporaryPrefix = ".vexlo-part.";

// One replacement of `target`. The temporary is created at construction
// (check ok()); Write appends to it; Finish flushes it to the disk; Commit
// renames it into place. Until Commit the target is untouched, and a
// temporary that is not committed is removed when the object goes.
class AtomicFile {
public:
    // A new file gets mode 0666 less the umask; a file that is replaced keeps its mode.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything failed; Error() says what.
    [[nodiscard]] bool ok() const { return error_.empty(); }
    [[nodiscard]] const std::string& Error() const { return error_; }
    [[nodiscard]] const std::filesystem::path& Target() const { return target_; }
    [[nodiscard]] const std::filesystem::path& TemporaryPath() const { return temporary_; }

    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view bytes);
    // Flushes the temporary to the disk and closes it; the target is not touched yet.
    bool Finish();
    // Renames the finished temporary over the target (finishing it first
    // when that was not done) and flushes the folder.
    bool Commit();
    // Removes the temporary; the target stays as it was.
    void Abandon();

private:
    bool Fail(const std::string& what, int error);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool finished_ = false;
    bool committed_ = false;
    std::string error_;
};

// Replaces `target` by `bytes` as above. On failure the target is as it was
// and `error` (when given) says why.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr);
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);
// Replaces `to` by a copy of `from` as above (`from` is read as it is, a link followed).
bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string* error = nullptr);

// Flushes a folder's entries (a rename or a removal in it) to the disk.
bool SyncFolder(const std::filesystem::path& folder);

// For tests: a hook asked for the folder of every replacement before it
// starts; a non-zero error number refuses the replacement as a full disk
// (ENOSPC) or a read-only folder (EROFS) would. An empty hook allows all.
using WriteRefusalHook = std::function<int(const std::filesystem::path& folder)>;
void SetWriteRefusalHook(WriteRefusalHook hook);

// Removes the temporaries of writes that never ended from a folder (not its
// sub-folders): regular files whose names begin with kTemporaryPrefix. Links
// and folders are left alone. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace vexlo::platform
