/*
 * Turns program text into JavaScript literals and converts numbers independently of the user's
 * locale. JsString repairs the encoding, escapes byte by byte, then makes a second pass for two
 * multi-byte line separators. FormatC and ParseDoubleC share one C locale object that is created
 * on first use and kept for the life of the process.
 */
#include "ScriptText.h"

#include "platform/Text.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vexlo {

std::string JsString(std::string_view raw) {
    // Every text a page receives passes here: make it valid UTF-8 first, or
    // the engine drops the whole batch of writes it travels in.
    const std::string text = ValidUtf8(raw);
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '<': out += "\\u003c"; break;  // never "</script>" in a script
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    // Bytes from 0x80 up pass through, so multi-byte UTF-8 characters stay whole.
                    out += static_cast<char>(c);
                }
        }
    }
    // U+2028 and U+2029 end a line inside older script engines' literals.
    for (size_t pos = 0; (pos = out.find("\xE2\x80", pos)) != std::string::npos;) {
        if (pos + 2 < out.size() && (out[pos + 2] == '\xA8' || out[pos + 2] == '\xA9')) {
            out.replace(pos, 3, out[pos + 2] == '\xA8' ? "\\u2028" : "\\u2029");
        } else {
            // Other characters share this two-byte prefix, such as U+2019 (E2 80 99); they are
            // stepped over and kept.
            pos += 2;
        }
    }
    return out + "\"";
}

namespace {
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}
}  // namespace

std::string FormatC(const char* format, ...) {
    // uselocale affects the calling thread only, and the previous locale must be restored before
    // returning.
    const locale_t previous = uselocale(CLocale());
    char buf[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    std::string out;
    // vsnprintf reports the full length needed, so 512 or more means the buffer cut the text. The
    // argument list is used up by then and is started again; one extra byte holds the terminator
    // and is trimmed afterwards.
    if (n >= static_cast<int>(sizeof buf)) {
        out.resize(static_cast<size_t>(n) + 1);
        va_start(args, format);
        std::vsnprintf(out.data(), out.size(), format, args);
        va_end(args);
        out.resize(static_cast<size_t>(n));
    } else if (n > 0) {
        out.assign(buf, static_cast<size_t>(n));
    }
    uselocale(previous);
    return out;
}

bool ParseDoubleC(std::string_view text, double& out) {
    const std::string s(text);
    if (s.empty()) return false;
    char* end = nullptr;
    out = strtod_l(s.c_str(), &end, CLocale());
    // The whole text must be consumed: "12.5" passes and "12.5kg" fails, although out already
    // holds 12.5 by then.
    return end && *end == '\0' && end != s.c_str();
}

}  // namespace vexlo
