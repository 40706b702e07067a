#include "core/storage_manager.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/config.h"
#include "core/line_endings.h"
#include "core/logger.h"
#include "core/record_form.h"
#include "core/stored_values.h"
#include "platform/system.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace storage_manager {

namespace {

std::shared_ptr<spdlog::logger> logger() {
    static auto log = get_logger("storage_manager");
    return log;
}

enum class ReadOutcome { Missing, Loaded, Unreadable, Invalid };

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
        if (fs::is_directory(file, ec))
            throw std::system_error(std::make_error_code(std::errc::is_a_directory),
                                    "cannot read " + config::path_to_utf8(file));
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + config::path_to_utf8(file));
        stored.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + config::path_to_utf8(file));
    } catch (const std::exception& e) {
        stored.outcome = ReadOutcome::Unreadable;
        stored.error = e.what();
        logger()->error("Failed to load preferences: " + stored.error + ", returning empty dict");
        return stored;
    }
    try {
        json parsed = json::parse(stored.bytes);
        if (!parsed.is_object()) throw std::runtime_error("the preferences file does not hold a JSON object");
        stored.record = std::move(parsed);
        stored.outcome = ReadOutcome::Loaded;
        logger()->info("Preferences loaded: " + py_repr(stored.record));
    } catch (const std::exception& e) {
        stored.outcome = ReadOutcome::Invalid;
        stored.error = e.what();
        stored.record = json::object();
        logger()->error("Failed to load preferences: " + stored.error + ", returning empty dict");
    }
    return stored;
}

// Writes the whole new content beside the file, then moves it over the old one in one step, so
// the file always holds either its previous or its new content.
void replace_contents(const fs::path& file, const std::string& bytes) {
    fs::path tmp = file;
    tmp += ".tmp";
    try {
        platform::write_file_durably(tmp, bytes);
        platform::replace_file(tmp, file);
    } catch (...) {
        std::error_code ec;
        if (fs::is_regular_file(tmp, ec)) fs::remove(tmp, ec);
        throw;
    }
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
    if (stored.outcome == ReadOutcome::Invalid) {
        // Keep what the user had before it is replaced.
        fs::path bad = file;
        bad += ".bad";
        platform::write_file_durably(bad, stored.bytes);
    }
    json existing = std::move(stored.record);
    for (auto it = preferences.begin(); it != preferences.end(); ++it) existing[it.key()] = it.value();
    replace_contents(file, with_line_endings(existing.dump(2, ' ', true)));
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

}  // namespace storage_manager
