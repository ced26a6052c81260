#pragma once
// Turns page events into controller calls: readiness changes into page loads,
// clicks into the operation the element's name selects, select changes into
// OnSelectChange.
#include <cstdint>
#include <functional>
#include <string>

namespace vexlo {

class PageDocument;
class PageElement;

class CExSetupSink {
public:
    // A readiness change of the document; `form` is the page's form id.
    static void OnReadyStateChange(PageDocument& doc, const std::string& form);
    static void OnClick(PageDocument& doc, PageElement& source, const std::string& form);
    static void OnSelect(PageDocument& doc, PageElement& source, const std::string& form);
    // Shows the element's value in an error message box ("vc_msg").
    static void ShowValueMessage(PageElement& source, PageDocument& doc);

    // The About and Utility dialogs, opened from every page's menu bar.
    static void SetDialogEntryPoints(std::function<void()> about, std::function<void()> utility);
};

// The home page: counts the users, creating the default user on first start,
// and shows the count in "userNos".
void RunStartPage(PageDocument& doc);
// The start page's first step: "Default User" (id 1) is made when there is
// no user at all. Returns the number of users.
std::int64_t EnsureDefaultUser();

}  // namespace vexlo
