/*
 * Turns print settings kept in the registry into GTK page setup and print settings objects.
 * CreatePrintSettingKeys writes defaults where a key is absent, ReadPageSetup reads the values
 * back with a fallback for each, and MakePageSetup carries the margins over to GTK.
 * MakePrintSettings stands apart from the registry and can direct the output to a PDF file.
 */
#include "platform/Printing.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <utility>

#include "platform/Registry.h"

namespace vexlo::platform {

namespace {

// In inches; a larger stored margin is refused, not cut down to this.
constexpr double kLargestMargin = 10.0;

// The values written under the page-setup key, in their order.
constexpr std::pair<const char*, const char*> kPageSetupDefaults[] = {
    {"footer", ""}, {"header", ""}, {"margin_bottom", "0"}, {"margin_left", "0.25"}, {"margin_right", "0"},
    {"margin_top", "0"}};

// Accepts a whole number text from 0 to 10 with blanks around it: "0.25 " gives 0.25, while
// "0,25", "12" and "1in" give nullopt.
std::optional<double> ParseInches(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    // The stored values use a decimal point, so they are read in the "C" locale whatever the
    // user's is. It is created once and kept.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double v = strtod_l(text->c_str(), &end, c);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (!end || *end != '\0' || end == text->c_str()) return std::nullopt;
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(v >= 0.0 && v <= kLargestMargin)) return std::nullopt;
    return v;
}

}  // namespace

// A key that exists is left alone, even if some of its values are missing, so a user's settings
// survive.
bool CreatePrintSettingKeys(Registry& registry) {
    bool ok = true;
    if (!registry.KeyExists(kPageSetupKey)) {
        ok = registry.CreateKey(kPageSetupKey);
        for (const auto& [name, value] : kPageSetupDefaults)
            ok = ok && registry.WriteString(kPageSetupKey, name, value);
    }
    if (!registry.KeyExists(kIeMainKey)) {
        // Tried even when the first key failed; the result is true if nothing that was attempted
        // failed.
        const bool created = registry.CreateKey(kIeMainKey) && registry.WriteString(kIeMainKey, "Print_Background", "yes");
        ok = ok && created;
    }
    return ok;
}

PageSetupValues ReadPageSetup(const Registry& registry) {
    PageSetupValues values;
    // A missing or unusable margin leaves the default of PageSetupValues in place.
    auto margin = [&](const char* name, double& into) {
        if (const auto v = ParseInches(registry.ReadString(kPageSetupKey, name))) into = *v;
    };
    margin("margin_top", values.marginTop);
    margin("margin_bottom", values.marginBottom);
    margin("margin_left", values.marginLeft);
    margin("margin_right", values.marginRight);
    values.header = registry.ReadString(kPageSetupKey, "header").value_or("");
    values.footer = registry.ReadString(kPageSetupKey, "footer").value_or("");
    if (const auto background = registry.ReadString(kIeMainKey, "Print_Background"))
        values.printBackground = *background == "yes";
    return values;
}

// The caller owns the returned object and releases it with g_object_unref.
GtkPageSetup* MakePageSetup(const PageSetupValues& values) {
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* paper = gtk_paper_size_new(nullptr);  // the locale's default paper
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_paper_size_free(paper);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup, values.marginTop, GTK_UNIT_INCH);
    gtk_page_setup_set_bottom_margin(setup, values.marginBottom, GTK_UNIT_INCH);
    gtk_page_setup_set_left_margin(setup, values.marginLeft, GTK_UNIT_INCH);
    gtk_page_setup_set_right_margin(setup, values.marginRight, GTK_UNIT_INCH);
    return setup;
}

// The caller owns the result. Without a file, the printer is left unset.
GtkPrintSettings* MakePrintSettings(const std::optional<std::filesystem::path>& pdfFile) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_orientation(settings, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_print_settings_set_n_copies(settings, 1);
    if (pdfFile) {
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        GError* error = nullptr;
        // GLib makes URIs from absolute paths only, so a relative file name is first resolved
        // against the current folder.
        gchar* uri = g_filename_to_uri(std::filesystem::absolute(*pdfFile).c_str(), nullptr, &error);
        if (uri) {
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            g_free(uri);
        } else {
            g_error_free(error);
        }
    }
    return settings;
}

}  // namespace vexlo::platform
