// The preferences reader on any file content: it returns a record (the empty one when the file
// cannot be taken), the typed reads and the state take every value it holds without failing, and
// a save made after the load keeps every key the load could read, with its value. All of it
// within a bounded stack, however deep the file nests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/config.h"
#include "core/record_form.h"
#include "core/storage_manager.h"
#include "core/stored_values.h"
#include "engine/automation_state.h"
#include "fuzz_check.h"
#include "value_steps.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// A data folder of this process's own, in memory where the system has a memory file system.
const fs::path& data_folder() {
    static const fs::path folder = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("nw-fuzz-preferences-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(data_folder(), ignored);
        });
        config::init(dir);
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    data_folder();
    const fs::path& file = config::PREFERENCES_FILE();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    fuzz::StackDepth stack;
    const json loaded = storage_manager::load_preferences();
    fuzz::check(loaded.is_object(), "the reader returned something other than a record");
    for (const auto& [key, value] : loaded.items()) {
        truthy(value);
        level_value(value);
        theme_value(value);
    }
    AutomationState state;
    state.load_settings(loaded);
    py_repr(loaded);

    // The program saves one key at a time; every other key must come through as it was read.
    storage_manager::save_preferences(json{{"theme", "light"}});
    const json saved = storage_manager::load_preferences();
    stack.check();
    fuzz::check(saved.value("theme", json()) == "light", "the saved key is not in the file");
    for (const auto& [key, value] : loaded.items()) {
        if (key == "theme") continue;
        fuzz::check(saved.contains(key), "a readable key was lost by a save");
        fuzz::check(fuzz::steps_of(saved[key]) == fuzz::steps_of(value), "a readable key changed its value in a save");
    }
    fs::remove(file.string() + ".bad");
    return 0;
}
