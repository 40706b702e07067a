#pragma once
// The user's preferences, kept between runs in preferences.json in the data folder.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

namespace platform {
class FileSystem;
}

namespace storage_manager {

// A preferences file larger than this (far more than any real one) is refused like a file that
// cannot be read: it is neither loaded nor ever overwritten.
inline constexpr std::uintmax_t MAX_PREFERENCES_FILE_BYTES = 16 * 1024 * 1024;
// Objects and arrays nested deeper than this (the record itself is the first level) are not
// loaded: the member of the record that holds them is left out.
inline constexpr std::size_t MAX_PREFERENCES_NESTING = 100;

// The stored record; an empty record when there is none or it cannot be read.
nlohmann::ordered_json load_preferences();
// Merges preferences into the stored record and replaces the file atomically; throws on failure
// (the file then keeps its previous content). A file that could not be read is never replaced;
// one that was read but not wholly loaded is kept beside it as preferences.json.bad first, with
// its permissions.
void save_preferences(const nlohmann::ordered_json& preferences);
bool is_onboarding_complete();
void set_onboarding_complete();

// The file layer every write goes through: the system's, or (for a test) another one, kept until
// the next call; nullptr puts the system's back.
void use_file_system(platform::FileSystem* files);

}  // namespace storage_manager
