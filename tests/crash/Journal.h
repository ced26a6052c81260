#pragma once
// The journal the crash workload keeps beside its working folder, and the
// expected state the harness derives from it.
//
// Lines (fields separated by single spaces, no field holds a space):
//   iter <n>                                   an iteration of the workload began
//   begin <seq> <kind> <user> <key> <value>    a save is about to be asked for
//   done <seq> <key> <value>                   the program reported that save done
// Kinds: workout, meal (key user:day, value the note), photo (key the photo
// file, value its content hash or "*" while unknown; key "new" when the
// file name could not be told), food (key the
// reference food's id, value "added"), user (key the user name, value
// "present" or "absent"), cycle (key and value the archive's base name).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vexlo::crash {

inline constexpr const char* kAbsent = "-";    // the record or file is not there
inline constexpr const char* kAnyPhoto = "*";  // any complete photo

// Fields never hold a space: "%" and " " are written as "%25" and "%20".
inline std::string EscapeField(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '%' ? "%25" : c == ' ' ? "%20" : std::string(1, c);
    return out;
}
inline std::string UnescapeField(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "%20") == 0) out += ' ', i += 2;
        else if (text.compare(i, 3, "%25") == 0) out += '%', i += 2;
        else out += text[i];
    }
    return out;
}

struct JournalOp {
    long seq = 0;
    std::string kind, user, key, value;
};

struct JournalState {
    long lastSeq = 0;
    long lastIteration = -1;
    // (kind, key) -> the states the data may be in.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> allowed;
    // The user each key belongs to (a new cycle clears the user's records).
    std::map<std::pair<std::string, std::string>, std::string> owner;
    std::vector<JournalOp> done;  // every save reported done, in order
    long begun = 0;
};

// A save that was asked for and never reported done may or may not have
// happened: both outcomes are allowed until a later save settles the key.
inline void FoldUnfinished(JournalState& state, const JournalOp& op) {
    if (op.kind == "cycle") {
        for (auto& [k, values] : state.allowed)
            if ((k.first == "workout" || k.first == "meal" || k.first == "photo") && state.owner[k] == op.user)
                values.insert(kAbsent);
        return;
    }
    if (op.key == "new") return;  // a photo of a measurement not known yet: the global checks cover it
    const auto k = std::make_pair(op.kind, op.key);
    auto [it, inserted] = state.allowed.try_emplace(k);
    if (inserted) it->second.insert(kAbsent);
    it->second.insert(op.value);
    state.owner[k] = op.user;
}

inline void ApplyDone(JournalState& state, const JournalOp& op) {
    state.done.push_back(op);
    if (op.kind == "cycle") {
        // The user's logs, meals and measurements (with their photos) are cleared.
        for (auto& [k, values] : state.allowed)
            if ((k.first == "workout" || k.first == "meal" || k.first == "photo") && state.owner[k] == op.user)
                values = {kAbsent};
        return;
    }
    const auto k = std::make_pair(op.kind, op.key);
    state.allowed[k] = {op.value};
    state.owner[k] = op.user;
}

inline JournalState ReadJournal(const std::string& file) {
    JournalState state;
    std::ifstream in(file);
    std::map<long, JournalOp> open;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "iter") {
            words >> state.lastIteration;
        } else if (what == "begin") {
            JournalOp op;
            words >> op.seq >> op.kind >> op.user >> op.key >> op.value;
            if (!words) break;  // a line cut by the kill
            for (auto* field : {&op.kind, &op.user, &op.key, &op.value}) *field = UnescapeField(*field);
            // The workload is sequential: a save still open when the next
            // begins was cut short by a kill.
            for (const auto& [seq, unfinished] : open) FoldUnfinished(state, unfinished);
            open.clear();
            open[op.seq] = op;
            state.lastSeq = std::max(state.lastSeq, op.seq);
            ++state.begun;
        } else if (what == "done") {
            long seq = 0;
            std::string key, value;
            words >> seq >> key >> value;
            if (!words) break;
            auto it = open.find(seq);
            if (it == open.end()) continue;
            JournalOp op = it->second;
            op.key = UnescapeField(key);
            op.value = UnescapeField(value);
            open.erase(it);
            ApplyDone(state, op);
        }
    }
    for (const auto& [seq, unfinished] : open) FoldUnfinished(state, unfinished);
    return state;
}

// FNV-1a of a file's bytes, as hex; empty when it cannot be read.
inline std::string ContentHash(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::uint64_t h = 14695981039346656037ull;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 1099511628211ull;
        }
        if (!in) break;
    }
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
}

}  // namespace vexlo::crash
