// The preferences file under a thousand saves while another thread keeps reading it: every read,
// of the bytes alone or through the program's own reader, finds one whole file as some save wrote
// it, never a cut or empty one and never an older one after a newer; and no read keeps a save from
// replacing the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/storage_manager.h"
#include "fakes/temp_dir.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

constexpr int SAVES = 1000;

// The record of save n; its length changes from save to save, so a cut file shows.
json record(int n) {
    return json{{"save", n}, {"theme", n % 2 ? "light" : "dark"}, {"padding", std::string(n % 97 * 13, 'x')}};
}

// Whether text is the whole file of some save, and which.
int whole_save(const std::string& text) {
    const json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("save") || !parsed["save"].is_number_integer()) return -1;
    const int n = parsed["save"].get<int>();
    if (n < 0 || n > SAVES || parsed.value("padding", std::string("?")) != record(n)["padding"]) return -1;
    return n;
}

TEST(PreferencesRace, AReaderAlwaysFindsAWholeFileWhileAThousandSavesReplaceIt) {
    fakes::TempDir data("prefs-race");
    config::init(data.path);
    storage_manager::save_preferences(record(0));

    std::atomic<bool> writing{true};
    std::atomic<int> newest_seen{0};
    std::atomic<long long> reads{0};
    std::mutex faults_mutex;
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what) {
        std::lock_guard<std::mutex> hold(faults_mutex);
        if (faults.size() < 10) faults.push_back(what);
    };

    // Windows cannot replace a file while any reader has it open, even one that shares it for
    // deletion: a save retries for a moment and then fails, leaving the old file whole. A reader
    // that comes back at once would hold the file most of the time there; it leaves gaps, at
    // least three times as long as its read took, so a read slowed down by a busy machine does
    // not hold the file for most of a save's retries.
    const bool windows = platform::system_name() == "Windows";
    const auto pause = windows ? std::chrono::steady_clock::duration(5ms) : std::chrono::steady_clock::duration(100us);
    std::thread reader([&] {
        int last = 0;
        for (bool raw = true; writing.load(); raw = !raw) {
            const auto began = std::chrono::steady_clock::now();
            int n;
            if (raw) {
                try {
                    n = whole_save(platform::read_regular_file(config::PREFERENCES_FILE(), 1 << 20));
                } catch (const std::exception& e) {
                    fault(std::string("the file could not be read: ") + e.what());
                    continue;
                }
            } else {
                n = whole_save(storage_manager::load_preferences().dump());
            }
            ++reads;
            if (n < 0) fault(std::string(raw ? "raw" : "loaded") + " read found no whole file");
            else if (n < last) fault("save " + std::to_string(n) + " read after save " + std::to_string(last));
            else last = n;
            newest_seen = std::max(newest_seen.load(), n);
            const auto took = std::chrono::steady_clock::now() - began;
            std::this_thread::sleep_for(windows ? std::max(pause, 3 * took) : pause);
        }
    });

    std::string save_error;
    int held_saves = 0;
    for (int n = 1; n <= SAVES && save_error.empty(); ++n) {
        // Now and then the writer lets the reader catch up, so the reads are known to span the saves.
        if (n % 100 == 0) {
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (newest_seen.load() < n - 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
        }
        // On Windows a read that a busy machine stretches past the save's retries makes the save
        // fail; the old file must then stay whole, and the same save is made again.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            try {
                storage_manager::save_preferences(record(n));
                break;
            } catch (const std::system_error& e) {
                const bool held = windows && std::string(e.what()).find("cannot replace") != std::string::npos &&
                                  std::chrono::steady_clock::now() < deadline;
                if (!held) {
                    save_error = "save " + std::to_string(n) + " failed: " + e.what();
                    break;
                }
                ++held_saves;
                const int kept = whole_save(platform::read_regular_file(config::PREFERENCES_FILE(), 1 << 20));
                if (kept != n - 1) {
                    save_error = "save " + std::to_string(n) + " failed and left save " + std::to_string(kept);
                    break;
                }
            } catch (const std::exception& e) {
                save_error = "save " + std::to_string(n) + " failed: " + e.what();
                break;
            }
        }
    }
    writing = false;
    reader.join();

    ASSERT_EQ(save_error, "");

    EXPECT_TRUE(faults.empty()) << faults.front() << " (" << faults.size() << " faults)";
    EXPECT_GE(newest_seen.load(), SAVES - 1);
    EXPECT_EQ(whole_save(storage_manager::load_preferences().dump()), SAVES);
    std::printf("%lld reads during %d saves (%d saves made again after the reader held the file)\n", reads.load(),
                SAVES, held_saves);
}

}  // namespace
