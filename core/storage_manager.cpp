#include "core/storage_manager.h"

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "core/bounded_json.h"
#include "core/config.h"
#include "core/durable_file.h"
#include "core/line_endings.h"
#include "core/logger.h"
#include "core/record_form.h"
#include "core/stored_values.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace storage_manager {

namespace {

std::shared_ptr<spdlog::logger> logger() {
    static auto log = get_logger("storage_manager");
    return log;
}

std::atomic<platform::FileSystem*> chosen_files{nullptr};

platform::FileSystem& files() {
    platform::FileSystem* chosen = chosen_files.load();
    return chosen ? *chosen : platform::system_file_system();
}

// Missing: no file. Loaded: every member loaded. LoadedInPart: members left out (nested too
// deeply). Unreadable: not read at all (not a regular file, too large, an error of the system).
// Invalid: read, but not a JSON object.
enum class ReadOutcome { Missing, Loaded, LoadedInPart, Unreadable, Invalid };

struct StoredRecord {
    json record = json::object();
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;  // what was read, when it was read
    std::string error;
};

// Reads the file as it stands, with the log lines of load_preferences.
StoredRecord read_stored() {
    StoredRecord stored;
    const fs::path& file = config::PREFERENCES_FILE();
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) {
        logger()->debug("Preferences file not found: " + config::path_to_utf8(file) + ", returning empty dict");
        return stored;
    }
    try {
        stored.bytes = platform::read_regular_file(file, MAX_PREFERENCES_FILE_BYTES);
    } catch (const std::exception& e) {
        stored.outcome = ReadOutcome::Unreadable;
        stored.error = e.what();
        logger()->error("Failed to load preferences: " + stored.error + ", returning empty dict");
        return stored;
    }
    try {
        BoundedJson parsed = parse_bounded_json(stored.bytes, MAX_PREFERENCES_NESTING);
        if (!parsed.value.is_object()) throw std::runtime_error("the preferences file does not hold a JSON object");
        for (const std::string& key : parsed.left_out) {
            logger()->warn("Preference " + py_repr(json(key)) + " nests more than " +
                           std::to_string(MAX_PREFERENCES_NESTING) + " levels deep and is left out");
        }
        stored.record = std::move(parsed.value);
        stored.outcome = parsed.left_out.empty() ? ReadOutcome::Loaded : ReadOutcome::LoadedInPart;
        logger()->info("Preferences loaded: " + py_repr(stored.record));
    } catch (const std::exception& e) {
        stored.outcome = ReadOutcome::Invalid;
        stored.error = e.what();
        stored.record = json::object();
        logger()->error("Failed to load preferences: " + stored.error + ", returning empty dict");
    }
    return stored;
}

}  // namespace

json load_preferences() { return read_stored().record; }

void save_preferences(const json& preferences) {
    if (!preferences.is_object()) throw std::invalid_argument("preferences must be a record");
    StoredRecord stored = read_stored();
    const fs::path& file = config::PREFERENCES_FILE();
    if (stored.outcome == ReadOutcome::Unreadable) {
        // Writing now would replace keys we could not read: leave the file as it is.
        throw std::runtime_error("Preferences not saved: the preferences file cannot be read (" + stored.error + ")");
    }
    if (stored.outcome == ReadOutcome::Invalid || stored.outcome == ReadOutcome::LoadedInPart) {
        // Keep what the user had before it is replaced, as private as it was.
        fs::path bad = file;
        bad += ".bad";
        write_durably_like(files(), bad, stored.bytes, file);
    }
    json existing = std::move(stored.record);
    for (auto it = preferences.begin(); it != preferences.end(); ++it) existing[it.key()] = it.value();
    replace_durably(files(), file, with_line_endings(existing.dump(2, ' ', true)));
    logger()->info("Preferences saved: " + py_repr(existing));
}

bool is_onboarding_complete() {
    json prefs = load_preferences();
    bool complete = prefs.contains("onboarding_complete") && truthy(prefs["onboarding_complete"]);
    logger()->debug("Onboarding complete: " + py_bool(complete));
    return complete;
}

void set_onboarding_complete() {
    json prefs = load_preferences();
    prefs["onboarding_complete"] = true;
    save_preferences(prefs);
    logger()->info("Onboarding marked as complete");
}

void use_file_system(platform::FileSystem* files) { chosen_files.store(files); }

}  // namespace storage_manager
