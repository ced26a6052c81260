/*
 * Keeps the elements in a map under their lower-cased names and answers the page calls straight
 * from it. Read and Write look an element up through Target, which also checks its kind, and then
 * pick the operation by its name; Options and Exists go by the element's name alone. Tests use Add
 * and Find to set up and inspect the same elements without changing the read count or the write
 * log.
 */
#pragma once
// An in-memory page for controller tests: elements declared by the test with
// their kind, the writes and reads of the page host applied as the page's
// script applies them (names without regard to case, selects with options and
// a selected index). Shows what a controller wrote without a browser.
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pagehost/PageDocument.h"

namespace vexlo::testing {

class FakePage : public PageDocument {
public:
    struct Element {
        std::string kind;  // "text", "hidden", "textarea", "select", "button", "image", or a tag
        std::string value;
        std::string text;
        bool disabled = false;
        std::vector<OptionItem> options;
        // Index into options, or -1 when nothing is selected. Readers index with it unchecked, so
        // whoever changes options must keep it in range.
        int selected = -1;
        std::map<std::string, std::string> attributes;
    };

    // Adding a name again replaces only its kind and value; options, selection and attributes
    // stay. The reference stays valid while more elements are added, since a std::map does not
    // move its entries.
    Element& Add(const std::string& name, const std::string& kind, const std::string& value = {}) {
        Element& e = elements_[Key(name)];
        e.kind = kind;
        e.value = value;
        return e;
    }
    Element* Find(const std::string& name) {
        auto it = elements_.find(Key(name));
        return it == elements_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> OptionValues(const std::string& name) {
        std::vector<std::string> out;
        if (Element* e = Find(name))
            for (const auto& o : e->options) out.push_back(o.value);
        return out;
    }

    // An empty string is a real value; nullopt means no element of that kind, no such attribute or
    // an unknown request. The call is counted in each case.
    std::optional<std::string> Read(const char* what, const ElementRef& ref, const char* kind,
                                    std::string_view arg = {}) override {
        ++reads;
        Element* e = Target(ref, kind);
        if (!e) return std::nullopt;
        const std::string w = what;
        if (w == "value") return e->kind == "select" ? SelectedValue(*e) : e->value;
        if (w == "selectValue") return SelectedValue(*e);
        if (w == "selectText") return e->selected >= 0 ? e->options[static_cast<size_t>(e->selected)].text : "";
        if (w == "text" || w == "html") return e->text;
        if (w == "kind") return e->kind;
        if (w == "disabled") return std::string(e->disabled ? "1" : "0");
        if (w == "attr") {
            auto it = e->attributes.find(std::string(arg));
            if (it == e->attributes.end()) return std::nullopt;
            return it->second;
        }
        return std::nullopt;
    }

    void Write(const char* op, const ElementRef& ref, const char* kind, std::vector<std::string> args) override {
        Element* e = Target(ref, kind);
        if (!e) return;
        const std::string o = op;
        const auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
        if (o == "value") {
            e->value = arg(0);
        } else if (o == "selectValue") {
            // Cleared first, so a value that no option has leaves nothing selected; among equal
            // values the first wins.
            e->selected = -1;
            for (size_t i = 0; i < e->options.size(); ++i)
                if (e->options[i].value == arg(0)) {
                    e->selected = static_cast<int>(i);
                    break;
                }
        } else if (o == "disabled") {
            e->disabled = arg(0) == "1";
        } else if (o == "text" || o == "html") {
            e->text = arg(0);
        } else if (o == "clear") {
            e->options.clear();
            e->selected = -1;
        } else if (o == "append" || o == "insertFirst" || o == "insertBefore") {
            size_t at = e->options.size();
            if (o == "insertFirst") at = 0;
            // A position past the end appends: 7 in a list of three becomes 3. The third argument
            // must be a number, as stoul throws on an empty string.
            if (o == "insertBefore") at = std::min(e->options.size(), static_cast<size_t>(std::stoul(arg(2))));
            e->options.insert(e->options.begin() + static_cast<long>(at), {arg(0), arg(1)});
            // Otherwise the index follows the option it pointed to: with option 1 selected, an
            // insert at 0 makes it 2, while one at 2 leaves it at 1.
            if (e->selected < 0) e->selected = 0;  // a list shows its first option
            else if (static_cast<size_t>(e->selected) >= at && e->options.size() > 1) ++e->selected;
        } else if (o == "removeSelected") {
            if (e->selected >= 0) e->options.erase(e->options.begin() + e->selected);
            e->selected = e->options.empty() ? -1 : 0;
        } else if (o == "attr") {
            e->attributes[arg(0)] = arg(1);
        } else if (o == "rows" || o == "visibility") {
            // Kept under the operation's name, so a test reads it back as the attribute "rows" or
            // "visibility".
            e->attributes[o] = arg(0);
        }
        // Reached only when the element was found; the name is logged as the caller spelled it.
        writes.push_back(o + " " + ref.name);
    }

    std::vector<std::pair<std::string, std::string>> Options(std::string_view name) override {
        ++reads;
        std::vector<std::pair<std::string, std::string>> out;
        if (Element* e = Find(std::string(name)))
            for (const auto& o : e->options) out.emplace_back(o.text, o.value);
        return out;
    }
    bool Exists(std::string_view name) override {
        ++reads;
        return Find(std::string(name)) != nullptr;
    }
    // Writes take effect at once, so none are waiting here.
    void Flush() override {}

    std::vector<std::string> writes;
    // Reads the controller made (each is a round trip to a real page).
    int reads = 0;

private:
    static std::string Key(std::string name) {
        // tolower is undefined for negative values, hence the unsigned char.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    }
    static std::string SelectedValue(const Element& e) {
        return e.selected >= 0 ? e.options[static_cast<size_t>(e.selected)].value : "";
    }
    Element* Target(const ElementRef& ref, const char* kind) {
        Element* e = Find(ref.name);
        if (!e) return nullptr;
        const std::string want = kind;
        return want == "any" || want == e->kind ? e : nullptr;
    }
    std::map<std::string, Element> elements_;
};

}  // namespace vexlo::testing
