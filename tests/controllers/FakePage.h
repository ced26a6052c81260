/*
 * Keeps a page's elements in a map and answers the PageDocument calls from it at once, so a
 * controller can be tested without a browser view. A test adds the elements, lets the controller
 * read and write them, and then looks at the elements or at the recorded clicks. Names are matched
 * without regard to case, and Read and Write also compare the element's kind. AddWeightLogElements
 * builds a ready set of elements for one kind of page.
 */
#pragma once
// A page in memory for controller tests: elements by name with a kind, a
// value and options; the writes the controllers use are applied at once and
// clicks on elements are recorded.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/Value.h"
#include "pagehost/PageDocument.h"

namespace vexlo::testing {

class FakePage : public PageDocument {
public:
    struct Element {
        std::string kind;
        std::string value;
        std::vector<std::pair<std::string, std::string>> options;  // text, value
        std::string html;
    };

    // Adding a name that is already there, in whatever case, replaces the element together with
    // its options.
    void Add(const std::string& name, const std::string& kind, const std::string& value = "") {
        elements_[Key(name)] = Element{kind, value, {}, {}};
    }
    // Returns null for an unknown name. The pointer stays good while other elements are added,
    // because map entries do not move.
    Element* Find(const std::string& name) {
        auto it = elements_.find(Key(name));
        return it == elements_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> clicks;

    // An absent element, an element of another kind and an unknown property all read as no value.
    // A select whose value matches none of its options is different: its text reads as an empty
    // string.
    std::optional<std::string> Read(const char* what, const ElementRef& ref, const char* kind,
                                    std::string_view) override {
        Element* el = Target(ref, kind);
        if (!el) return std::nullopt;
        const std::string w = what;
        if (w == "value" || w == "selectValue") return el->value;
        if (w == "selectText") {
            for (auto& [t, v] : el->options)
                if (v == el->value) return t;
            return std::string();
        }
        if (w == "kind") return el->kind;
        if (w == "html") return el->html;
        return std::nullopt;
    }

    // A write to an absent element or to one of another kind is dropped without a sign, as is an
    // unknown operation. An operation that needs arguments throws through at() when they are
    // missing.
    void Write(const char* op, const ElementRef& ref, const char* kind, std::vector<std::string> args) override {
        Element* el = Target(ref, kind);
        if (!el) return;
        const std::string o = op;
        if (o == "value") el->value = args.at(0);
        else if (o == "selectValue") {
            const bool known = std::any_of(el->options.begin(), el->options.end(),
                                           [&](const auto& option) { return option.second == args.at(0); });
            // Choosing a value that no option has leaves the select empty, instead of keeping the
            // earlier choice.
            el->value = known ? args.at(0) : "";
        } else if (o == "clear") {
            el->options.clear();
            el->value.clear();
        } else if (o == "append" || o == "insertBefore") {
            // Both operations add at the end. The first option of an empty list becomes the chosen
            // one: after "Plan" and then "Actual" the value is still "Plan".
            el->options.emplace_back(args.at(0), args.at(1));
            if (el->options.size() == 1) el->value = args.at(1);
        } else if (o == "insertFirst") {
            el->options.insert(el->options.begin(), {args.at(0), args.at(1)});
            // The new first option is chosen even when another one was chosen before.
            el->value = el->options.front().second;
        } else if (o == "html" || o == "text") {
            el->html = args.at(0);
        } else if (o == "fire") {
            // Records the name as the controller spelled it, not the lower-case key, so a test has
            // to compare with that spelling.
            clicks.push_back(ref.name);
        }
    }

    std::vector<std::pair<std::string, std::string>> Options(std::string_view name) override {
        Element* el = Find(std::string(name));
        return el ? el->options : std::vector<std::pair<std::string, std::string>>{};
    }
    bool Exists(std::string_view name) override { return Find(std::string(name)) != nullptr; }
    void Flush() override {}

private:
    static std::string Key(std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    }
    // A null kind or "any" accepts every element; otherwise the kind has to match exactly.
    Element* Target(const ElementRef& ref, const char* kind) {
        Element* el = Find(ref.name);
        if (!el) return nullptr;
        const std::string k = kind ? kind : "any";
        return k == "any" || k == el->kind ? el : nullptr;
    }

    std::map<std::string, Element> elements_;
};

// The elements of a weight log page.
inline void AddWeightLogElements(FakePage& page) {
    for (const char* hidden : {"save_move", "error_found", "log_loaded"}) page.Add(hidden, "hidden", "0");
    for (const char* select : {"category", "AllUserCtrl", "day", "status", "month", "cday", "year", "bodypart",
                               "set1to5", "set6", "start_hours", "start_minutes", "start_amorpm", "end_hours",
                               "end_minutes", "end_amorpm"})
        page.Add(select, "select");
    for (int s = 1; s <= 6; ++s) {
        page.Add("weight" + std::to_string(s), "select");
        for (const char* field : {"reps", "rest", "intensity"}) page.Add(field + std::to_string(s), "text");
    }
    page.Add("note", "textarea");
    page.Add("total_min", "div");
    page.Add("fire_onload", "button");
    auto* category = page.Find("category");
    // Setting the options directly bypasses the automatic choice that Write makes on an append, so
    // the starting value is set by hand. The month and time lists below get options but start with
    // an empty value.
    category->options = {{"Plan", "Plan"}, {"Actual", "Actual"}};
    category->value = "Plan";
    auto* month = page.Find("month");
    for (int m = 1; m <= 12; ++m) month->options.emplace_back(std::to_string(m), std::to_string(m));
    auto* part = page.Find("bodypart");
    for (int b = 0; b < 5; ++b) part->options.emplace_back(std::to_string(b), std::to_string(b));
    part->value = "0";
    for (const char* prefix : {"start", "end"}) {
        auto* hours = page.Find(std::string(prefix) + "_hours");
        for (int h = 1; h <= 12; ++h) hours->options.emplace_back(std::to_string(h), std::to_string(h));
        auto* minutes = page.Find(std::string(prefix) + "_minutes");
        // Minutes carry no leading zero: the option is "5", not "05".
        for (int m = 0; m < 60; ++m) minutes->options.emplace_back(std::to_string(m), std::to_string(m));
        page.Find(std::string(prefix) + "_amorpm")->options = {{"AM", "AM"}, {"PM", "PM"}};
    }
}

}  // namespace vexlo::testing
