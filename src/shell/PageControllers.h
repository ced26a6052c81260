#pragma once
// The page controllers: one object per page form, constructed in the order of
// the page form table (the first construction prepares the data source) and
// registered for their forms; they live until the program ends.
#include <memory>
#include <string>
#include <vector>

namespace vexlo {
class CQuenbyDB;

namespace shell {

class PageControllers {
public:
    PageControllers();
    ~PageControllers();
    PageControllers(const PageControllers&) = delete;
    PageControllers& operator=(const PageControllers&) = delete;

private:
    // Constructs a controller with the arguments given and registers it.
    template <typename Controller, typename... Args>
    void Add(const std::string& formId, Args&&... args);

    std::vector<std::pair<std::string, std::unique_ptr<CQuenbyDB>>> controllers_;
};

}  // namespace shell
}  // namespace vexlo
