/*
 * Resolves the per-user data folder once at start-up and hands out paths under it, and holds the
 * light and dark palettes, the two font sets and the system-theme probe. init() must run before
 * APP_DATA_DIR() or PREFERENCES_FILE(), which throw std::logic_error until it has. COLORS()
 * returns one mutable palette shared by the whole process, and FONTS() picks its set on its first
 * call and keeps it. The theme probe takes its command runner and registry reader as arguments, so
 * a caller can pass its own.
 */
#include "core/config.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace config {

namespace {

struct Paths {
    fs::path app_data_dir;
    fs::path preferences_file;
};

// Set once by init(); never freed (threads read it until the process ends).
Paths*& paths() {
    // A reference to the pointer is returned so that init() can assign it and the readers see the
    // same slot.
    static Paths* p = nullptr;
    return p;
}

const Paths& initialised_paths() {
    if (!paths()) throw std::logic_error("config::init() has not run");
    return *paths();
}

// Entries follow the member order of Fonts: heading, subheading, body, body_medium, body_large,
// small, caption, mono.
const Fonts FONTS_MACOS{
    {"Motiva Sans Bold", 24, "bold"}, {"Motiva Sans Bold", 16, "bold"}, {"Motiva Sans Light", 16, ""},
    {"Motiva Sans Bold", 16, "bold"}, {"Motiva Sans Light", 18, ""},    {"Motiva Sans Light", 14, ""},
    {"Motiva Sans Light", 12, ""},    {"SF Mono", 12, ""},
};
const Fonts FONTS_OTHER{
    {"Segoe UI", 24, "bold"}, {"Segoe UI", 16, "bold"}, {"Segoe UI", 16, ""}, {"Segoe UI", 16, "bold"},
    {"Segoe UI", 18, ""},     {"Segoe UI", 14, ""},     {"Segoe UI", 12, ""}, {"Consolas", 12, ""},
};

// Must stay in the order of the Role enum, since role_name() indexes this array by the enum's
// value.
const char* const ROLE_NAMES[ROLE_COUNT] = {
    "bg_primary", "bg_secondary", "bg_input", "text_primary", "text_secondary",
    "border", "border_hover", "input_border", "input_focus", "button_bg",
    "button_text", "button_hover", "shadow", "shadow_hover", "error",
};

}  // namespace

const Palette COLORS_LIGHT{{
    "#FFFFFF", "#FAFAFA", "#F5F5F5", "#000000", "#666666", "#E5E5E5", "#CCCCCC", "#D9D9D9",
    "#000000", "#000000", "#FFFFFF", "#333333", "rgba(0, 0, 0, 0.05)", "rgba(0, 0, 0, 0.15)", "#FF0000",
}};
const Palette COLORS_DARK{{
    "#000000", "#0A0A0A", "#1A1A1A", "#FFFFFF", "#A0A0A0", "#2A2A2A", "#404040", "#333333",
    "#FFFFFF", "#FFFFFF", "#000000", "#E5E5E5", "rgba(255, 255, 255, 0.05)", "rgba(255, 255, 255, 0.15)",
    "#FF0000",
}};

const char* role_name(Role role) { return ROLE_NAMES[static_cast<int>(role)]; }

Palette& COLORS() {
    // Made on the heap and never freed, starting as a copy of the dark palette.
    static Palette* live = new Palette(COLORS_DARK);
    return *live;
}

const Fonts& FONTS(const std::string& system) { return system == "Darwin" ? FONTS_MACOS : FONTS_OTHER; }

const Fonts& FONTS() {
    // The system name is read only on the first call; the static reference then binds to one of
    // the two sets for good.
    static const Fonts& fonts = FONTS(platform::system_name());
    return fonts;
}

std::string path_to_utf8(const fs::path& path) {
    // The path's UTF-8 text comes as char8_t; it is copied byte for byte into a plain std::string.
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path get_app_data_directory(const std::string& system) {
    if (system == "Darwin") return platform::home_folder() / "Library" / "Application Support" / DISPLAY_APP_NAME;
    if (system == "Windows") {
        auto local = platform::local_app_data_folder();
        if (!local) throw std::runtime_error("the local application-data folder cannot be found");
        return *local / "Varnel" / DISPLAY_APP_NAME;
    }
    // Other systems: the XDG data folder of the user.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is ignored: with "data" the folder becomes
    // ~/.local/share/<name>.
    if (xdg && *xdg) {
        fs::path base(xdg);
        if (base.is_absolute()) return base / DISPLAY_APP_NAME;
    }
    return platform::home_folder() / ".local" / "share" / DISPLAY_APP_NAME;
}

void init(const std::optional<fs::path>& data_dir) {
    fs::path dir = data_dir ? *data_dir : get_app_data_directory(platform::system_name());
    fs::create_directories(dir);
    if (!fs::is_directory(dir))
        throw fs::filesystem_error("the data folder is not a folder", dir,
                                   std::make_error_code(std::errc::not_a_directory));
    // A second init() reuses the existing object, so references already returned by APP_DATA_DIR()
    // stay valid and now see the new paths.
    auto* p = paths() ? paths() : new Paths();
    p->app_data_dir = dir;
    p->preferences_file = dir / "preferences.json";
    paths() = p;
}

const fs::path& APP_DATA_DIR() { return initialised_paths().app_data_dir; }
const fs::path& PREFERENCES_FILE() { return initialised_paths().preferences_file; }

std::string detect_system_theme(const std::string& system, const CommandRunner& run,
                                const RegistryReader& read_registry) {
    try {
        if (system == "Darwin") {
            RunResult r = run({"defaults", "read", "-g", "AppleInterfaceStyle"}, std::chrono::seconds(2), true);
            // A command that never started or ran past two seconds counts as dark.
            if (!r.started || r.timed_out) return "dark";
            return (r.exit_code == 0 && r.out.find("Dark") != std::string::npos) ? "dark" : "light";
        }
        if (system == "Windows") {
            auto value = read_registry("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                       "AppsUseLightTheme");
            // Only a value of exactly 1 means light; a missing value or any other number gives
            // dark.
            return (value && *value == 1) ? "light" : "dark";
        }
    } catch (...) {
    }
    return "dark";
}

std::string detect_system_theme() {
    return detect_system_theme(platform::system_name(), run_command, platform::read_current_user_dword);
}

}  // namespace config
