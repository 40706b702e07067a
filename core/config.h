#pragma once
// The program's configuration: data folder, preferences path, palettes, fonts, display name and
// the detection of the system's light or dark setting.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/run_command.h"

namespace config {

inline constexpr const char* DISPLAY_APP_NAME = "Nudgewell";

// A path as UTF-8 text (for log lines and messages).
std::string path_to_utf8(const std::filesystem::path& path);

// Computes the data folder (or takes the given one) and creates it with its parents; throws
// std::filesystem::filesystem_error when it cannot be created. Called once at start-up.
void init(const std::optional<std::filesystem::path>& data_dir = std::nullopt);

const std::filesystem::path& APP_DATA_DIR();
const std::filesystem::path& PREFERENCES_FILE();

// The per-system rule for the data folder (name as system_name() gives it).
std::filesystem::path get_app_data_directory(const std::string& system);

// Fifteen colour roles, always in this order.
enum class Role {
    bg_primary, bg_secondary, bg_input, text_primary, text_secondary, border, border_hover,
    input_border, input_focus, button_bg, button_text, button_hover, shadow, shadow_hover, error
};
inline constexpr int ROLE_COUNT = 15;
const char* role_name(Role role);

struct Palette {
    std::array<std::string, ROLE_COUNT> colors;
    const std::string& operator[](Role r) const { return colors[static_cast<int>(r)]; }
    std::string& operator[](Role r) { return colors[static_cast<int>(r)]; }
    bool operator==(const Palette&) const = default;
};

extern const Palette COLORS_LIGHT;
extern const Palette COLORS_DARK;
// The live palette: starts as a copy of the dark one; set_theme overwrites it in place.
Palette& COLORS();

struct FontStyle {
    std::string family;
    int size;
    std::string weight;  // "bold" or empty
};
struct Fonts {
    FontStyle heading, subheading, body, body_medium, body_large, small, caption, mono;
};
// The macOS set for "Darwin", the other set for every other system.
const Fonts& FONTS(const std::string& system);
const Fonts& FONTS();

// Reads one DWORD value under HKEY_CURRENT_USER; nullopt when it cannot be read.
using RegistryReader = std::function<std::optional<std::uint32_t>(const std::string& subkey,
                                                                  const std::string& value)>;
using CommandRunner = std::function<RunResult(const std::vector<std::string>& argv,
                                              std::optional<std::chrono::milliseconds> timeout,
                                              bool capture)>;

// "dark" or "light"; never fails, never logs.
std::string detect_system_theme();
std::string detect_system_theme(const std::string& system, const CommandRunner& run,
                                const RegistryReader& read_registry);

}  // namespace config
