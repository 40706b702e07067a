// Preferences storage: reading every kind of file (deeply nested and oversized ones included), the
// exact bytes written, merging, the onboarding flag, the order of the steps that make a save
// durable, and what a failed write or an unreadable file leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/storage_manager.h"
#include "fakes/log_capture.h"
#include "fakes/recording_files.h"
#include "foundation_support.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

using namespace nwtest;
using nlohmann::ordered_json;
using spdlog::level::level_enum;
namespace sm = storage_manager;

// "LEVEL message" for every storage_manager line, in order.
std::vector<std::string> level_and_message(const fakes::LogCapture& capture) {
    std::vector<std::string> out;
    for (const auto& l : capture.lines()) {
        const char* level = l.level == spdlog::level::debug  ? "DEBUG"
                            : l.level == spdlog::level::info ? "INFO"
                            : l.level == spdlog::level::warn ? "WARNING"
                            : l.level == spdlog::level::err  ? "ERROR"
                                                             : "OTHER";
        out.push_back(std::string(level) + " " + l.message);
    }
    return out;
}

class Preferences : public ::testing::Test {
protected:
    void SetUp() override { config::init(data); }

    fs::path prefs() const { return data / "preferences.json"; }
    fs::path temp() const { return data / "preferences.json.tmp"; }
    fs::path bad() const { return data / "preferences.json.bad"; }
    std::string not_found_line() const {
        return "DEBUG Preferences file not found: " + utf8(prefs()) + ", returning empty dict";
    }

    TempDir dir{"prefs"};
    fs::path data = dir.path / "Nudgewell";
};

TEST_F(Preferences, PathIsInTheDataFolder) {
    EXPECT_EQ(config::APP_DATA_DIR(), data);
    EXPECT_EQ(config::PREFERENCES_FILE(), prefs());
}

// Each row leaves something (or nothing) at the preferences path; load answers a record and
// writes exactly one line.
TEST_F(Preferences, LoadTable) {
    const std::regex failed("^ERROR Failed to load preferences: .+, returning empty dict$");
    struct Row {
        const char* what;
        std::function<void()> make;
        ordered_json record;
        std::string line;  // empty: the ERROR line
    };
    auto file = [&](std::string bytes) { return [this, bytes] { write_bytes(prefs(), bytes); }; };
    const std::vector<Row> rows = {
        {"absent", [] {}, ordered_json::object(), not_found_line()},
        {"empty object", file("{}"), ordered_json::object(), "INFO Preferences loaded: {}"},
        {"duplicate key", file(R"({"theme": "light", "level": 1, "theme": "dark"})"),
         ordered_json{{"theme", "dark"}, {"level", 1}}, "INFO Preferences loaded: {'theme': 'dark', 'level': 1}"},
        {"CR LF", file("{\r\n  \"zz\": [1, 2.5],\r\n  \"advanced_mode\": true,\r\n  \"theme\": \"light\"\r\n}"),
         ordered_json{{"zz", {1, 2.5}}, {"advanced_mode", true}, {"theme", "light"}},
         "INFO Preferences loaded: {'zz': [1, 2.5], 'advanced_mode': True, 'theme': 'light'}"},
        {"a list", file("[1, 2]"), ordered_json::object(), ""},
        {"a number", file("42"), ordered_json::object(), ""},
        {"garbage", file("not json at all {"), ordered_json::object(), ""},
        {"cut short", file("{\"theme\": \"da"), ordered_json::object(), ""},
        {"invalid UTF-8", file("{\"theme\": \"caf\xE9\"}"), ordered_json::object(), ""},
        {"empty file", file(""), ordered_json::object(), ""},
        {"a directory", [this] { fs::create_directories(prefs() / "inside"); }, ordered_json::object(), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(prefs());
        row.make();
        fakes::LogCapture capture("storage_manager");
        ordered_json got;
        ASSERT_NO_THROW(got = sm::load_preferences());
        EXPECT_EQ(got.dump(), row.record.dump());
        EXPECT_TRUE(got.is_object());
        const auto lines = level_and_message(capture);
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        if (row.line.empty()) EXPECT_TRUE(std::regex_match(lines[0], failed)) << lines[0];
        else EXPECT_EQ(lines[0], row.line);
    }
}

TEST_F(Preferences, TwoSavesWriteExactBytes) {
    sm::save_preferences({{"advanced_mode", false}, {"theme", "dark"}});
    sm::save_preferences({{"activity_level", 2}});
    EXPECT_EQ(read_bytes(prefs()),
              with_system_line_ends("{\n  \"advanced_mode\": false,\n  \"theme\": \"dark\",\n  \"activity_level\": 2\n}"));
    EXPECT_FALSE(fs::exists(temp()));
    EXPECT_FALSE(fs::exists(bad()));
    EXPECT_EQ(sm::load_preferences().dump(), R"({"advanced_mode":false,"theme":"dark","activity_level":2})");
}

TEST_F(Preferences, EachSaveLogsItsLoadBeforeTheSavedLine) {
    fakes::LogCapture capture("storage_manager");
    sm::save_preferences({{"advanced_mode", false}, {"theme", "dark"}});
    sm::save_preferences({{"activity_level", 2}});
    EXPECT_EQ(level_and_message(capture),
              (std::vector<std::string>{
                  not_found_line(),
                  "INFO Preferences saved: {'advanced_mode': False, 'theme': 'dark'}",
                  "INFO Preferences loaded: {'advanced_mode': False, 'theme': 'dark'}",
                  "INFO Preferences saved: {'advanced_mode': False, 'theme': 'dark', 'activity_level': 2}",
              }));
}

TEST_F(Preferences, NonAsciiTextIsEscapedAndReadsBackEqual) {
    const std::string text = "caf\xC3\xA9 \xF0\x9F\x98\x80";  // "café 😀" in UTF-8
    fakes::LogCapture capture("storage_manager");
    sm::save_preferences({{"theme", text}});
    const std::string bytes = read_bytes(prefs());
    for (unsigned char c : bytes) ASSERT_LT(c, 0x80) << bytes;
    EXPECT_EQ(bytes, with_system_line_ends("{\n  \"theme\": \"caf\\u00e9 \\ud83d\\ude00\"\n}"));
    EXPECT_EQ(sm::load_preferences()["theme"].get<std::string>(), text);
    EXPECT_TRUE(capture.contains("Preferences saved: {'theme': '" + text + "'}"));
}

TEST_F(Preferences, UnknownKeySurvivesAtItsPlace) {
    write_bytes(prefs(), R"({"zz": {"note": "kept", "n": [1, 2]}, "theme": "dark", "activity_level": 0})");
    sm::save_preferences({{"enable_clicks", true}, {"theme", "light"}, {"advanced_mode", true}, {"activity_level", 1}});
    // An advanced-view save leaves activity_level out: the stored one stays.
    sm::save_preferences({{"enable_clicks", false}, {"advanced_mode", false}, {"theme", "dark"}});
    EXPECT_EQ(read_bytes(prefs()), with_system_line_ends(R"({
  "zz": {
    "note": "kept",
    "n": [
      1,
      2
    ]
  },
  "theme": "dark",
  "activity_level": 1,
  "enable_clicks": false,
  "advanced_mode": false
})"));
}

TEST_F(Preferences, OnboardingFlag) {
    fakes::LogCapture capture("storage_manager");
    EXPECT_FALSE(sm::is_onboarding_complete());
    EXPECT_EQ(level_and_message(capture), (std::vector<std::string>{not_found_line(), "DEBUG Onboarding complete: False"}));

    capture.clear();
    sm::set_onboarding_complete();
    EXPECT_EQ(read_bytes(prefs()), with_system_line_ends("{\n  \"onboarding_complete\": true\n}"));
    EXPECT_EQ(level_and_message(capture), (std::vector<std::string>{
                                              not_found_line(),
                                              not_found_line(),
                                              "INFO Preferences saved: {'onboarding_complete': True}",
                                              "INFO Onboarding marked as complete",
                                          }));

    capture.clear();
    EXPECT_TRUE(sm::is_onboarding_complete());
    EXPECT_EQ(capture.messages().back(), "Onboarding complete: True");
}

TEST_F(Preferences, SetOnboardingCompleteKeepsOtherKeys) {
    write_bytes(prefs(), R"({"theme": "light", "onboarding_complete": false, "activity_level": 0})");
    sm::set_onboarding_complete();
    EXPECT_EQ(read_bytes(prefs()),
              with_system_line_ends(
                  "{\n  \"theme\": \"light\",\n  \"onboarding_complete\": true,\n  \"activity_level\": 0\n}"));
}

// A hand-edited flag is read by its truth value and never makes the read fail.
TEST_F(Preferences, OnboardingFlagOfAnyTypeIsReadByItsTruth) {
    const std::vector<std::pair<ordered_json, bool>> rows = {
        {true, true}, {false, false}, {1, true},         {0, false},        {0.0, false},
        {"yes", true}, {"", false},   {nullptr, false},  {ordered_json::array(), false},
        {ordered_json::object(), false}, {ordered_json{{"a", 1}}, true}, {ordered_json::array({0}), true},
    };
    for (const auto& [value, expected] : rows) {
        SCOPED_TRACE(value.dump());
        write_bytes(prefs(), ordered_json{{"onboarding_complete", value}}.dump());
        bool got = !expected;
        ASSERT_NO_THROW(got = sm::is_onboarding_complete());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(Preferences, FailedWriteKeepsTheOldFile) {
    sm::save_preferences({{"theme", "dark"}});
    const std::string old_bytes = read_bytes(prefs());
    // A folder (not empty) where the temp file goes makes the write fail, also for root.
    fs::create_directories(temp() / "blocker");

    fakes::LogCapture capture("storage_manager");
    EXPECT_ANY_THROW(sm::save_preferences({{"theme", "light"}, {"activity_level", 0}}));
    EXPECT_EQ(read_bytes(prefs()), old_bytes);
    for (const auto& message : capture.messages()) EXPECT_EQ(message.find("Preferences saved"), std::string::npos) << message;
}

TEST_F(Preferences, FileThatCannotBeReadFailsTheSave) {
    // Something at the path that exists but cannot be read as a file.
    fs::create_directories(prefs() / "blocker");
    fakes::LogCapture capture("storage_manager");
    EXPECT_ANY_THROW(sm::save_preferences({{"theme", "light"}}));
    EXPECT_TRUE(fs::is_directory(prefs() / "blocker"));
    for (const auto& message : capture.messages()) EXPECT_EQ(message.find("Preferences saved"), std::string::npos) << message;
}

// A file that was read but is not a JSON object is kept aside before the new record replaces it.
TEST_F(Preferences, InvalidFileIsKeptAsBadCopy) {
    for (const std::string old_bytes : {"not json {", "[1, 2]", "{\"theme\": \"caf\xE9\"}"}) {
        SCOPED_TRACE(old_bytes);
        fs::remove(bad());
        write_bytes(prefs(), old_bytes);
        sm::save_preferences({{"theme", "light"}});
        EXPECT_EQ(read_bytes(bad()), old_bytes);
        EXPECT_EQ(read_bytes(prefs()), with_system_line_ends("{\n  \"theme\": \"light\"\n}"));
    }
    // A valid file leaves no copy behind.
    fs::remove(bad());
    sm::save_preferences({{"theme", "dark"}});
    EXPECT_FALSE(fs::exists(bad()));
}

// ---- Deeply nested values ----

// levels arrays, one inside the other.
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// levels objects, one inside the other, the innermost holding a number.
std::string nested_objects(std::size_t levels) {
    std::string text;
    text.reserve(levels * 7 + 1);
    for (std::size_t i = 0; i < levels; ++i) text += "{\"k\": ";
    text += "1";
    text += std::string(levels, '}');
    return text;
}

constexpr std::size_t kDeep = 100000;

// A member nested far too deeply is left out with a WARNING; the record's other members load,
// and nothing walks the deep value (a walk that calls itself per level overflows the stack).
TEST_F(Preferences, DeeplyNestedMemberIsLeftOutAndTheRestLoads) {
    const std::size_t bound = sm::MAX_PREFERENCES_NESTING;  // the record itself is the first level
    const std::string longest_kept = nested_arrays(bound - 1);
    auto left_out = [](const char* key) {
        return std::string("WARNING Preference '") + key + "' nests more than " +
               std::to_string(sm::MAX_PREFERENCES_NESTING) + " levels deep and is left out";
    };
    struct Row {
        const char* what;
        std::string bytes;
        ordered_json record;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"arrays", "{\"theme\": \"dark\", \"deep\": " + nested_arrays(kDeep) + ", \"activity_level\": 1}",
         ordered_json{{"theme", "dark"}, {"activity_level", 1}},
         {left_out("deep"), "INFO Preferences loaded: {'theme': 'dark', 'activity_level': 1}"}},
        {"objects", "{\"deep\": " + nested_objects(kDeep) + ", \"theme\": \"light\"}", ordered_json{{"theme", "light"}},
         {left_out("deep"), "INFO Preferences loaded: {'theme': 'light'}"}},
        {"deep inside a list, and a second member",
         "{\"a\": [1, " + nested_objects(kDeep) + "], \"b\": 2, \"c\": {\"x\": " + nested_arrays(kDeep) + "}}",
         ordered_json{{"b", 2}}, {left_out("a"), left_out("c"), "INFO Preferences loaded: {'b': 2}"}},
        {"the whole record", nested_objects(kDeep), ordered_json::object(),
         {left_out("k"), "INFO Preferences loaded: {}"}},
        {"as deep as allowed", "{\"edge\": " + longest_kept + "}", ordered_json::parse("{\"edge\": " + longest_kept + "}"),
         {"INFO Preferences loaded: {'edge': " + longest_kept + "}"}},
        {"one level more", "{\"edge\": " + nested_arrays(bound) + ", \"theme\": \"dark\"}",
         ordered_json{{"theme", "dark"}}, {left_out("edge"), "INFO Preferences loaded: {'theme': 'dark'}"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_bytes(prefs(), row.bytes);
        fakes::LogCapture capture("storage_manager");
        ordered_json got;
        ASSERT_NO_THROW(got = sm::load_preferences());
        EXPECT_EQ(got.dump(), row.record.dump());
        EXPECT_EQ(level_and_message(capture), row.lines);
    }
}

TEST_F(Preferences, DeeplyNestedFileThatIsNoRecordFailsToLoad) {
    const std::regex failed("^ERROR Failed to load preferences: .+, returning empty dict$");
    for (const std::string& bytes : {nested_arrays(kDeep), "{\"deep\": " + std::string(kDeep, '[') /* cut short */}) {
        write_bytes(prefs(), bytes);
        fakes::LogCapture capture("storage_manager");
        ordered_json got;
        ASSERT_NO_THROW(got = sm::load_preferences());
        EXPECT_EQ(got, ordered_json::object());
        const auto lines = level_and_message(capture);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(std::regex_match(lines[0], failed)) << lines[0].substr(0, 200);
    }
}

// The save keeps the user's file beside the new one before it drops what it could not load.
TEST_F(Preferences, SaveAfterADeeplyNestedMemberKeepsTheFileAsBadCopy) {
    const std::string old_bytes = "{\"theme\": \"dark\", \"deep\": " + nested_arrays(kDeep) + "}";
    write_bytes(prefs(), old_bytes);
    sm::save_preferences({{"enable_clicks", true}});
    EXPECT_EQ(read_bytes(bad()), old_bytes);
    EXPECT_EQ(read_bytes(prefs()), with_system_line_ends("{\n  \"theme\": \"dark\",\n  \"enable_clicks\": true\n}"));
    fakes::LogCapture capture("storage_manager");
    sm::load_preferences();
    EXPECT_EQ(level_and_message(capture),
              std::vector<std::string>{"INFO Preferences loaded: {'theme': 'dark', 'enable_clicks': True}"});
}

// ---- Files the reader refuses ----

// A file larger than the bound is refused like an unreadable one: an ERROR line, the defaults,
// and the file is never written over.
TEST_F(Preferences, OversizedFileIsRefusedAndNeverOverwritten) {
    const std::string big = "{\"theme\": \"dark\", \"padding\": \"" + std::string(20000000, 'x') + "\"}";
    ASSERT_GT(big.size(), sm::MAX_PREFERENCES_FILE_BYTES);
    write_bytes(prefs(), big);
    fakes::LogCapture capture("storage_manager");
    ordered_json got;
    ASSERT_NO_THROW(got = sm::load_preferences());
    EXPECT_EQ(got, ordered_json::object());
    ASSERT_EQ(level_and_message(capture).size(), 1u);
    EXPECT_EQ(level_and_message(capture)[0], "ERROR Failed to load preferences: " + utf8(prefs()) + " is larger than " +
                                                 std::to_string(sm::MAX_PREFERENCES_FILE_BYTES) +
                                                 " bytes, returning empty dict");

    EXPECT_ANY_THROW(sm::save_preferences({{"theme", "light"}}));
    EXPECT_ANY_THROW(sm::set_onboarding_complete());
    EXPECT_TRUE(read_bytes(prefs()) == big) << "the file was changed";
    EXPECT_FALSE(fs::exists(temp()));
    EXPECT_FALSE(fs::exists(bad()));
    for (const auto& message : capture.messages()) EXPECT_EQ(message.find("Preferences saved"), std::string::npos);
}

// ---- The order of a durable save ----

// Puts a file layer in place for the storage while it lives.
class UsingFiles {
public:
    explicit UsingFiles(platform::FileSystem& files) { sm::use_file_system(&files); }
    ~UsingFiles() { sm::use_file_system(nullptr); }
    UsingFiles(const UsingFiles&) = delete;
    UsingFiles& operator=(const UsingFiles&) = delete;
};

std::vector<std::string> durable_write(const std::string& name) {
    return {"create " + name, "write " + name, "flush " + name, "sync " + name, "close " + name};
}

// The bytes reach the disk (write, flush, sync) and the file is closed before the rename puts it
// in place; the copy of a file that could not be loaded is made the same way, first.
TEST_F(Preferences, SaveWritesFlushesSyncsAndClosesBeforeTheRename) {
    write_bytes(prefs(), "not json {");
    fakes::RecordingFiles files(platform::system_file_system());
    UsingFiles use(files);
    sm::save_preferences({{"theme", "dark"}});

    std::vector<std::string> expected = durable_write("preferences.json.bad");
    for (const auto& step : durable_write("preferences.json.tmp")) expected.push_back(step);
    expected.push_back("rename preferences.json.tmp preferences.json");
    EXPECT_EQ(files.journal.entries(), expected);
    EXPECT_EQ(files.on_disk_at_rename["preferences.json.tmp"], with_system_line_ends("{\n  \"theme\": \"dark\"\n}"));
    EXPECT_EQ(read_bytes(prefs()), with_system_line_ends("{\n  \"theme\": \"dark\"\n}"));
    EXPECT_EQ(read_bytes(bad()), "not json {");
}

// Whichever step fails, the old file stays whole, no temporary file is left, nothing follows
// the failed step and no save is reported.
TEST_F(Preferences, AFailedStepOfTheSaveKeepsTheOldFile) {
    const std::string old_bytes = "{\"theme\": \"dark\"}";
    std::vector<std::string> steps = durable_write("preferences.json.tmp");
    steps.push_back("rename preferences.json.tmp preferences.json");
    for (std::size_t failing = 0; failing < steps.size(); ++failing) {
        const std::string step = steps[failing].substr(0, steps[failing].find(' '));
        SCOPED_TRACE(step);
        write_bytes(prefs(), old_bytes);
        fakes::RecordingFiles files(platform::system_file_system());
        files.fail_at(step);
        UsingFiles use(files);
        fakes::LogCapture capture("storage_manager");
        EXPECT_ANY_THROW(sm::save_preferences({{"theme", "light"}}));
        EXPECT_EQ(read_bytes(prefs()), old_bytes);
        EXPECT_FALSE(fs::exists(temp()));
        EXPECT_EQ(files.journal.entries(), std::vector<std::string>(steps.begin(), steps.begin() + failing + 1));
        for (const auto& message : capture.messages()) EXPECT_EQ(message.find("Preferences saved"), std::string::npos);
    }
}

}  // namespace
