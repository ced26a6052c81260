#pragma once
// Printing of pages: the page-setup values kept in the registry (margins in
// inches, header, footer, background printing) as the print operation uses
// them.
#include <filesystem>
#include <optional>
#include <string>

typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _GtkPrintSettings GtkPrintSettings;

namespace vexlo::platform {

class Registry;

struct PageSetupValues {
    // Inches.
    double marginTop = 0.0;
    double marginBottom = 0.0;
    double marginLeft = 0.25;
    double marginRight = 0.0;
    // The page engine prints no header or footer lines; they are kept as read.
    std::string header;
    std::string footer;
    bool printBackground = true;

    friend bool operator==(const PageSetupValues&, const PageSetupValues&) = default;
};

// Creates the page-setup and background keys with the program's values when
// they do not exist yet (a first start); existing keys are left as they are.
// False when a key could not be created.
bool CreatePrintSettingKeys(Registry& registry);

// The values stored under the keys; a missing or unreadable value (not a
// number, negative, or above 10 inches) keeps its default.
PageSetupValues ReadPageSetup(const Registry& registry);

// A new page setup (A4 unless the locale's default paper says otherwise)
// with these margins; the caller releases it with g_object_unref.
GtkPageSetup* MakePageSetup(const PageSetupValues& values);
// New print settings; with a file, printing goes to that PDF file without
// asking. The caller releases them with g_object_unref.
GtkPrintSettings* MakePrintSettings(const std::optional<std::filesystem::path>& pdfFile);

}  // namespace vexlo::platform
