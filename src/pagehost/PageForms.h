#pragma once
// Which page form belongs to which controller, and which elements of a page
// the program listens to.
#include <map>
#include <string>
#include <vector>

namespace vexlo {

class CQuenbyDB;

// Form ids in the order a loaded page is searched for its form.
const std::vector<std::string>& WiringFormOrder();
// Form ids in the order a page event looks for its form.
const std::vector<std::string>& DispatchFormOrder();
// The 26 button names; the first eight are listened to only on image inputs.
const std::vector<std::string>& WiredButtonNames();
inline constexpr int kImageOnlyButtons = 8;
// The select elements watched for changes, by form id.
const std::map<std::string, std::vector<std::string>>& WatchedSelects();

// The controller serving a form; controllers register at construction time.
void RegisterPageController(const std::string& formId, CQuenbyDB* controller);
CQuenbyDB* PageController(const std::string& formId);
// Every registered controller (once each), for changes that concern them all.
std::vector<CQuenbyDB*> RegisteredPageControllers();

}  // namespace vexlo
