/*
 * Drives a web page through the __vx script object. Writes are turned into array items and
 * collected in pending_ until Flush sends them as one __vx.apply call. Reads flush first, then
 * Evaluate starts the script and runs the main loop until the answer arrives, so other main-loop
 * callbacks can run inside any read. Without a view nothing is sent, and reads come back empty.
 */
#include "WebPageDocument.h"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include "ScriptText.h"

namespace vexlo {

namespace {
// A non-negative token goes into the script as a bare number; otherwise the element is named by a
// quoted string.
std::string Ref(const ElementRef& ref) { return ref.token >= 0 ? std::to_string(ref.token) : JsString(ref.name); }

// A page that does not answer within this time is treated as gone.
constexpr gint64 kAnswerTimeoutUs = 20 * G_USEC_PER_SEC;

// Lives on the heap because the callback may run after the waiting caller has given up. Evaluate
// deletes it on a normal answer, Finished when it was abandoned.
struct Evaluation {
    JSCValue* result = nullptr;
    bool done = false;
    bool abandoned = false;  // the caller stopped waiting; the callback cleans up
};

void Finished(GObject* source, GAsyncResult* res, gpointer data) {
    auto* ev = static_cast<Evaluation*>(data);
    GError* error = nullptr;
    ev->result = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
    if (error) g_error_free(error);
    if (ev->abandoned) {
        if (ev->result) g_object_unref(ev->result);
        delete ev;
        return;
    }
    // Set after a script error too, with a null result, so the waiting loop ends.
    ev->done = true;
}
}  // namespace

WebPageDocument::~WebPageDocument() = default;

// The caller must unref the returned value. Null means no view, a failed script or no answer
// within 20 seconds.
JSCValue* WebPageDocument::Evaluate(const std::string& script) {
    if (!view_) return nullptr;
    auto* ev = new Evaluation;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, Finished, ev);
    // A nested loop: the page host queues page events that arrive meanwhile.
    GMainContext* context = g_main_context_default();
    const gint64 deadline = g_get_monotonic_time() + kAnswerTimeoutUs;
    while (!ev->done) {
        if (g_get_monotonic_time() > deadline) {
            ev->abandoned = true;
            return nullptr;
        }
        // Iterates without blocking and sleeps 200 microseconds when idle, so the deadline is
        // checked even if no event arrives.
        if (!g_main_context_iteration(context, FALSE)) g_usleep(200);
    }
    JSCValue* result = ev->result;
    delete ev;
    return result;
}

void WebPageDocument::Flush() {
    if (pending_.empty() || !view_) return;
    std::string script = "__vx.apply([";
    for (size_t i = 0; i < pending_.size(); ++i) script += (i ? "," : "") + pending_[i];
    script += "])";
    // The text is already copied into script, so the queue can start afresh and no write is sent
    // twice.
    pending_.clear();
    // Sent without waiting: the page runs scripts in the order they are sent,
    // so the next read sees these writes.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

std::optional<std::string> WebPageDocument::EvaluateString(const std::string& script) {
    Flush();
    JSCValue* v = Evaluate(script);
    if (!v) return std::nullopt;
    std::optional<std::string> out;
    // Only strings, numbers and booleans count as answers; null, undefined and objects give
    // nullopt instead of text such as "null".
    if (jsc_value_is_string(v) || jsc_value_is_number(v) || jsc_value_is_boolean(v)) {
        char* s = jsc_value_to_string(v);
        out = s;
        g_free(s);
    }
    g_object_unref(v);
    return out;
}

std::optional<std::string> WebPageDocument::Read(const char* what, const ElementRef& ref, const char* kind,
                                                 std::string_view arg) {
    return EvaluateString(std::string("__vx.read(\"") + what + "\"," + Ref(ref) + ",\"" + kind + "\"," +
                          JsString(arg) + ")");
}

// For token 7 and one argument "a", the item reads ["op",7,"kind","a"]. op and kind are inserted
// unescaped, so they must be plain words; the arguments go through JsString.
void WebPageDocument::Write(const char* op, const ElementRef& ref, const char* kind, std::vector<std::string> args) {
    std::string item = std::string("[\"") + op + "\"," + Ref(ref) + ",\"" + kind + "\"";
    for (const auto& a : args) item += "," + JsString(a);
    pending_.push_back(item + "]");
}

bool WebPageDocument::Exists(std::string_view name) {
    // A missing answer is nullopt, which compares unequal to "true", so an unresponsive page
    // counts as not having the element.
    return EvaluateString("String(__vx.exists(" + JsString(name) + "))") == "true";
}

std::vector<std::pair<std::string, std::string>> WebPageDocument::Options(std::string_view name) {
    // Needed here because this method calls Evaluate directly, bypassing the flush in
    // EvaluateString.
    Flush();
    std::vector<std::pair<std::string, std::string>> out;
    JSCValue* v = Evaluate("__vx.read(\"options\"," + JsString(name) + ",\"select\",\"\")");
    if (!v) return out;
    if (jsc_value_is_array(v)) {
        JSCValue* lengthValue = jsc_value_object_get_property(v, "length");
        const int n = jsc_value_to_int32(lengthValue);
        g_object_unref(lengthValue);
        for (int i = 0; i < n; ++i) {
            // Each entry is a pair with the text at 0 and the value at 1. Every getter returns a
            // new reference, released below along with the copied strings.
            JSCValue* pair = jsc_value_object_get_property_at_index(v, static_cast<guint>(i));
            JSCValue* text = jsc_value_object_get_property_at_index(pair, 0);
            JSCValue* value = jsc_value_object_get_property_at_index(pair, 1);
            char* t = jsc_value_to_string(text);
            char* val = jsc_value_to_string(value);
            out.emplace_back(t, val);
            g_free(t);
            g_free(val);
            g_object_unref(text);
            g_object_unref(value);
            g_object_unref(pair);
        }
    }
    g_object_unref(v);
    return out;
}

}  // namespace vexlo
