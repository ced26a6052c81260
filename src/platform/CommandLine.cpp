/*
 * Turns the argument list into a CommandLine in one pass from left to right, then checks which
 * options may stand together. Each argument is tried as an option with a value, then as an exact
 * switch, then as a flag in any letter case, and otherwise goes to `others`. The first error ends
 * the pass, and each later check runs only while no error is set, so the message names the first
 * problem found.
 */
#include "platform/CommandLine.h"

#include <string_view>

namespace vexlo::platform {
namespace {

// Folds only A to Z, so the result does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Handles "--name VALUE" and "--name=VALUE"; true when arg was this option.
bool TakeOption(std::string_view name, const std::vector<std::string>& args, std::size_t& i,
                std::optional<std::string>& value, std::string& error) {
    // True means the argument was consumed, even when its value was bad; the caller must then look
    // at `error`. The following argument is taken as it is, so `--page --replace` gives the page
    // name "--replace".
    std::string_view arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = std::string(name) + " needs a value";
            return true;
        }
        value = args[++i];
        return true;
    }
    // The size test comes first so that arg[name.size()] exists. The '=' must follow the name
    // directly: "--pages" is not "--page", while "--page=a=b" gives "a=b".
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        std::string_view v = arg.substr(name.size() + 1);
        if (v.empty()) {
            error = std::string(name) + " needs a value";
        } else {
            value = std::string(v);
        }
        return true;
    }
    return false;
}

// A user id: 1 to 255 in decimal digits only.
std::optional<int> UserNumber(std::string_view text) {
    // Three characters at most, which keeps the sum far from overflow; "007" gives 7, but "0042"
    // is refused for its length.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 255) return std::nullopt;
    return value;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    // An option given twice keeps its last value, since each match overwrites the field.
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        if (TakeOption("--screenshot", args, i, line.screenshotFile, line.error)) continue;
        if (TakeOption("--page", args, i, line.pageName, line.error)) continue;
        if (TakeOption("--print-pdf", args, i, line.printPdfFile, line.error)) continue;
        if (TakeOption("--data-source", args, i, line.dataSource, line.error)) continue;
        if (TakeOption("--export-csv", args, i, line.exportCsvFolder, line.error)) continue;
        if (std::optional<std::string> user; TakeOption("--user", args, i, user, line.error)) {
            // `user` is empty when TakeOption has already reported a missing value; that message
            // is then kept.
            if (user) {
                line.exportUser = UserNumber(*user);
                if (!line.exportUser) line.error = "--user needs a user id (a whole number), not \"" + *user + "\"";
            }
            continue;
        }
        const std::string& arg = args[i];
        if (arg == "--create-server-schema") {
            line.createServerSchema = true;
            continue;
        }
        if (arg == "--replace") {
            line.replace = true;
            continue;
        }
        if (arg == "--copy-data") {
            // Both values must exist: with `--copy-data` at index 0, two arguments in all give 0 +
            // 2 >= 2, an error, and three pass.
            if (i + 2 >= args.size() || args[i + 1].empty() || args[i + 2].empty()) {
                line.error = "--copy-data needs FROM and TO";
                break;
            }
            line.copyFrom = args[i + 1];
            line.copyTo = args[i + 2];
            // Steps over FROM and TO; the loop's own ++i steps over the option.
            i += 2;
            continue;
        }
        // A lone "-" or "/" is an ordinary argument. Only one leading character is cut, so
        // "--ShellMin" becomes "-ShellMin", matches no flag and ends in `others`.
        if (arg.size() > 1 && (arg[0] == '/' || arg[0] == '-')) {
            std::string_view word = std::string_view(arg).substr(1);
            if (EqualsIgnoringCase(word, "ShellMin")) {
                line.shellMin = true;
                continue;
            }
            if (EqualsIgnoringCase(word, "Embedding")) {
                line.embedding = true;
                continue;
            }
            if (EqualsIgnoringCase(word, "Automation")) {
                line.automation = true;
                continue;
            }
        }
        line.others.push_back(arg);
    }
    // Combinations are checked only after the whole line is read, so the order does not matter:
    // `--replace` may stand before `--copy-data`.
    if (line.ok() && line.replace && !line.copyFrom) line.error = "--replace goes with --copy-data";
    if (line.ok() && line.createServerSchema && line.copyFrom)
        line.error = "--create-server-schema and --copy-data are separate runs";
    if (line.error.empty() && line.exportUser && !line.exportCsvFolder) line.error = "--user belongs to --export-csv";
    if (line.error.empty() && line.exportCsvFolder && (line.pageRun() || line.toolRun()))
        line.error = "--export-csv cannot be combined with --screenshot, --print-pdf, --create-server-schema or --copy-data";
    return line;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name. A null entry becomes an empty string, since a
    // std::string cannot be built from a null pointer.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return ParseCommandLine(args);
}

}  // namespace vexlo::platform
