/*
 * Carries out page actions by evaluating scripts in the view's document, and answers the message
 * boxes that appear meanwhile. Actions on elements go through Act, which waits, runs the script
 * and waits again; the state queries evaluate at once, so they see the page as it is at that
 * moment. MessageBoxRecorder is reached through hooks and not through PageDriver. Its answers must
 * therefore be queued before the action whose handler opens the box.
 */
#include "PageDriver.h"

#include "pagehost/ExSetupView.h"
#include "pagehost/ScriptText.h"

namespace vexlo::testing {

namespace {
// Page-side actions, each returning "" or what went wrong.
constexpr const char* kActions = R"JS(
window.__vxDriver = window.__vxDriver || (function () {
  const fire = (el, type, init) => el.dispatchEvent(new Event(type, Object.assign({ bubbles: true, cancelable: true }, init)));
  const key = (el, type, ch, code) => {
    const ev = new KeyboardEvent(type, { key: ch, bubbles: true, cancelable: true });
    Object.defineProperty(ev, 'keyCode', { get: () => code });
    Object.defineProperty(ev, 'which', { get: () => code });
    Object.defineProperty(ev, 'charCode', { get: () => (type === 'keypress' ? ch.charCodeAt(0) : 0) });
    return el.dispatchEvent(ev);
  };
  // The key code a US keyboard reports for the key that types a character
  // (letters and digits are their upper-case code; shifted signs share their key's).
  const signs = { ' ': 32, '0': 48, ')': 48, '!': 49, '@': 50, '#': 51, '$': 52, '%': 53, '^': 54, '&': 55,
    '*': 56, '(': 57, ';': 186, ':': 186, '=': 187, '+': 187, ',': 188, '<': 188, '-': 189, '_': 189,
    '.': 190, '>': 190, '/': 191, '?': 191, '`': 192, '~': 192, '[': 219, '{': 219, '\\': 220, '|': 220,
    ']': 221, '}': 221, "'": 222, '"': 222 };
  const keyCodeOf = (ch) => {
    if (/[a-z0-9]/i.test(ch)) return ch.toUpperCase().charCodeAt(0);
    return signs[ch] !== undefined ? signs[ch] : 0;
  };
  const need = (name) => { const el = __vx.find(name); if (!el) throw 'no element ' + name; return el; };
  const run = (f) => { try { f(); return ''; } catch (e) { return String(e); } };
  return {
    click: (name) => run(() => { const el = need(name); if (el.disabled) throw name + ' is disabled'; el.click(); }),
    choose: (name, wanted, byText) => run(() => {
      const el = need(name);
      if (el.tagName.toLowerCase() !== 'select') throw name + ' is not a list';
      const i = Array.from(el.options).findIndex((o) => (byText ? o.text : o.value) === wanted);
      if (i < 0) throw name + ' has no option ' + wanted;
      el.focus();
      el.selectedIndex = i;
      fire(el, 'input');
      fire(el, 'change');
    }),
    check: (name, value) => run(() => {
      const all = Array.from(document.querySelectorAll('input')).filter((i) =>
        (i.getAttribute('name') || i.id || '').toLowerCase() === name.toLowerCase());
      const el = all.find((i) => i.value === value) || (all.length === 1 ? all[0] : null);
      if (!el) throw 'no ' + name + ' with value ' + value;
      el.click();
    }),
    type: (name, text) => run(() => {
      const el = need(name);
      el.focus();
      if (el.select) el.select();
      for (const ch of Array.from(text)) {
        const code = keyCodeOf(ch);
        if (key(el, 'keydown', ch, code) && key(el, 'keypress', ch, ch.charCodeAt(0))) {
          const s = el.selectionStart ?? el.value.length;
          const e = el.selectionEnd ?? el.value.length;
          el.value = el.value.slice(0, s) + ch + el.value.slice(e);
          if (el.setSelectionRange) el.setSelectionRange(s + ch.length, s + ch.length);
          el.dispatchEvent(new InputEvent('input', { bubbles: true, data: ch, inputType: 'insertText' }));
        }
        key(el, 'keyup', ch, code);
      }
      if (text === '') { el.value = ''; fire(el, 'input'); }
      fire(el, 'change');
      el.blur();
    }),
    visible: (name) => {
      const el = __vx.find(name);
      if (!el) return null;
      if (el.type === 'hidden') return '0';
      const style = getComputedStyle(el);
      return el.getClientRects().length > 0 && style.visibility !== 'hidden' ? '1' : '0';
    },
    attr: (name, attr) => {
      const el = __vx.find(name);
      if (!el) return null;
      const a = attr.toLowerCase();
      if (a === 'src') { const v = el.getAttribute('src') || ''; return v.split(/[\/\\]/).pop(); }
      if (a === 'disabled' || a === 'checked') return el[a] ? 'true' : 'false';
      if (a in el && (a === 'width' || a === 'height' || a === 'rows' || a === 'value')) return String(el[a]);
      const v = el.getAttribute(attr);
      return v === null ? (attr in el ? String(el[attr]) : null) : v;
    },
    text: (name) => { const el = __vx.find(name); return el ? el.textContent.replace(/\s+/g, ' ').trim() : null; },
  };
})();
)JS";
}  // namespace

// Both hooks capture this, so the recorder has to stay alive while they are installed. The
// destructor clears them and does not put back earlier ones, so the lifetimes of two recorders
// must not overlap.
MessageBoxRecorder::MessageBoxRecorder() {
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) { return Respond(r); });
    platform::SetPageAlertHook([this](const std::string& text) { alerts_.push_back(text); });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    platform::SetMessageBoxHook(nullptr);
    platform::SetPageAlertHook(nullptr);
}

std::optional<std::string> MessageBoxRecorder::NextAlert() {
    if (alerts_.empty()) return std::nullopt;
    auto text = alerts_.front();
    alerts_.pop_front();
    return text;
}

// The box is recorded before an answer is chosen, so Next() also returns boxes that had none
// queued. A queued answer goes to whichever box comes first, even one with only an OK button: with
// IDYES queued, an OK box followed by a Yes/No box uses it up, and the second box gets IDNO.
int MessageBoxRecorder::Respond(const platform::MessageBoxRequest& request) {
    shown_.push_back(request);
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    switch (request.Buttons()) {
        case platform::MB_OK:
            return platform::IDOK;
        case platform::MB_YESNO:
            // The handler still gets a reply and can finish; the text kept here lets the test
            // report the box afterwards.
            unanswered_ = "a message box asked \"" + request.text + "\" (Yes/No) and no answer was queued";
            return platform::IDNO;
        default:
            unanswered_ = "a message box asked \"" + request.text + "\" and no answer was queued";
            return platform::IDCANCEL;
    }
}

std::optional<platform::MessageBoxRequest> MessageBoxRecorder::Next() {
    if (shown_.empty()) return std::nullopt;
    auto r = shown_.front();
    shown_.pop_front();
    return r;
}

// Holds one text only: a second unanswered box replaces the first.
std::optional<std::string> MessageBoxRecorder::TakeUnanswered() {
    auto out = unanswered_;
    unanswered_.reset();
    return out;
}

bool PageDriver::WaitIdle(int timeoutMs) { return view_.WaitUntilIdle(timeoutMs); }

std::optional<std::string> PageDriver::Evaluate(const std::string& script) {
    return view_.Document().EvaluateString(script);
}

// The first wait keeps the script out of a page that is still loading, the second covers the
// handlers and navigation it set off. A non-empty result is the page's own error text and is
// returned without the second wait.
std::string PageDriver::Act(const std::string& script) {
    if (!WaitIdle()) return "the page did not finish loading";
    // Sent every time because a newly loaded page has no __vxDriver yet; where it exists, the
    // script keeps it.
    const auto result = Evaluate(std::string(kActions) + script);
    if (!result) return "the page did not answer";
    if (!result->empty()) return *result;
    // The text states WaitIdle's default of 10000 ms, so the two have to change together.
    return WaitIdle() ? "" : "the handlers did not finish within 10 seconds";
}

std::string PageDriver::Open(const std::string& page) {
    view_.LoadFromResource(page);
    return WaitIdle() ? "" : "the page " + page + " did not finish loading";
}

// A disabled element is reported as an error, since its click() would do nothing and look like
// success. JsString has to supply the quotes, as none are added here.
std::string PageDriver::Click(const std::string& name) { return Act("__vxDriver.click(" + JsString(name) + ")"); }

// Setting selectedIndex from a script fires no events, so the page script sends input and change
// itself. The text or value must match exactly.
std::string PageDriver::Choose(const std::string& name, const std::string& value, bool byText) {
    return Act("__vxDriver.choose(" + JsString(name) + "," + JsString(value) + "," + (byText ? "true" : "false") + ")");
}

// Looks for an input with this name and value, but a lone input of that name is taken whatever its
// value. It is clicked, not set, so a ticked checkbox becomes unticked.
std::string PageDriver::Check(const std::string& name, const std::string& value) {
    return Act("__vxDriver.check(" + JsString(name) + "," + JsString(value) + ")");
}

// The old content is selected first, so the text replaces it. Each character goes through keydown
// and keypress, and is inserted only if no handler cancels either: "1a2" in a field that refuses
// letters leaves "12". Key codes follow a US keyboard, so ":" sends 186 on keydown and 58 on
// keypress. An empty text clears the field.
std::string PageDriver::Type(const std::string& name, const std::string& text) {
    return Act("__vxDriver.type(" + JsString(name) + "," + JsString(text) + ")");
}

std::optional<std::string> PageDriver::Value(const std::string& name) {
    return Evaluate("__vx.read('value'," + JsString(name) + ",'any','')");
}

std::optional<std::string> PageDriver::Text(const std::string& name) {
    return Evaluate(std::string(kActions) + "__vxDriver.text(" + JsString(name) + ")");
}

std::optional<std::vector<std::pair<std::string, std::string>>> PageDriver::Options(const std::string& name) {
    // A missing element compares unequal too, so an empty vector is left to mean a list without
    // options.
    if (Evaluate("__vx.read('kind'," + JsString(name) + ",'any','')") != "select") return std::nullopt;
    return view_.Document().Options(name);
}

std::optional<std::string> PageDriver::Selected(const std::string& name) {
    return Evaluate("__vx.read('selectValue'," + JsString(name) + ",'select','')");
}

std::optional<bool> PageDriver::Enabled(const std::string& name) {
    const auto v = Evaluate("__vx.read('disabled'," + JsString(name) + ",'any','')");
    if (!v) return std::nullopt;
    return *v == "0";
}

// Visible means laid out with at least one box and not hidden by style; an element merely scrolled
// out of view still counts.
std::optional<bool> PageDriver::Visible(const std::string& name) {
    const auto v = Evaluate(std::string(kActions) + "__vxDriver.visible(" + JsString(name) + ")");
    if (!v) return std::nullopt;
    return *v == "1";
}

// For src only the file name is returned, so "../images/not.jpg" gives "not.jpg". disabled and
// checked come from the live property as "true" or "false".
std::optional<std::string> PageDriver::Attribute(const std::string& name, const std::string& attribute) {
    return Evaluate(std::string(kActions) + "__vxDriver.attr(" + JsString(name) + "," + JsString(attribute) + ")");
}

}  // namespace vexlo::testing
