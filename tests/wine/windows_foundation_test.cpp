// The foundation on its Windows paths: the theme from the registry, the data folder under the
// user's local application data, the preferences file and the log with CR LF line ends, and the
// preferences surviving a save that another program blocks. Uses the prefix's real profile.
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/logger.h"
#include "core/storage_manager.h"
#include "platform/system.h"
#include "windows_test_support.h"  // <windows.h> after the program's headers (its macros)

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using wintest::CurrentUserValue;
using wintest::HeldFile;
using wintest::read_bytes;

namespace {

// Windows never runs a command to learn the theme.
RunResult no_command(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds>, bool) {
    ADD_FAILURE() << "ran " << (argv.empty() ? std::string("nothing") : argv[0]);
    return {};
}

// Every line break in bytes is CR LF.
bool only_crlf(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    }
    return true;
}

// The real data folder of the prefix's user, set up once for this program.
class WindowsDataFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        config::init();
        std::error_code ec;
        fs::remove(config::PREFERENCES_FILE(), ec);
        fs::remove_all(config::APP_DATA_DIR() / "logs", ec);
    }
};

}  // namespace

TEST(WindowsTheme, FollowsAppsUseLightThemeInTheRegistry) {
    CurrentUserValue value(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme");
    struct Case {
        const char* what;
        void (*set)(CurrentUserValue&);
        const char* theme;
    };
    const Case cases[] = {
        {"1", [](CurrentUserValue& v) { v.set_dword(1); }, "light"},
        {"0", [](CurrentUserValue& v) { v.set_dword(0); }, "dark"},
        {"2", [](CurrentUserValue& v) { v.set_dword(2); }, "dark"},
        {"text \"1\"", [](CurrentUserValue& v) { v.set_text(L"1"); }, "dark"},
        {"missing", [](CurrentUserValue& v) { v.remove(); }, "dark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("AppsUseLightTheme ") + c.what);
        c.set(value);
        EXPECT_EQ(config::detect_system_theme("Windows", no_command, platform::read_current_user_dword), c.theme);
        EXPECT_EQ(config::detect_system_theme(), c.theme);  // the program's own wiring
    }
}

TEST_F(WindowsDataFolder, IsVarnelNudgewellUnderTheLocalApplicationData) {
    const auto local = platform::local_app_data_folder();
    ASSERT_TRUE(local.has_value());
    const fs::path dir = config::get_app_data_directory("Windows");
    EXPECT_EQ(dir, *local / "Varnel" / "Nudgewell");
    const std::wstring text = dir.wstring();
    EXPECT_TRUE(text.ends_with(L"\\AppData\\Local\\Varnel\\Nudgewell")) << dir.string();

    // init() without a folder takes this one and creates it.
    EXPECT_TRUE(fs::equivalent(config::APP_DATA_DIR(), dir));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(config::PREFERENCES_FILE(), config::APP_DATA_DIR() / "preferences.json");
}

TEST_F(WindowsDataFolder, PreferencesFileHasCrLfLinesAndSurvivesABlockedSave) {
    const fs::path file = config::PREFERENCES_FILE();
    storage_manager::save_preferences(json{{"advanced_mode", true}, {"theme", "light"}});
    EXPECT_EQ(read_bytes(file), "{\r\n  \"advanced_mode\": true,\r\n  \"theme\": \"light\"\r\n}");

    // A second save over the existing file.
    storage_manager::save_preferences(json{{"activity_level", 2}, {"name", "Caf\u00e9"}});
    const std::string saved = read_bytes(file);
    EXPECT_EQ(saved,
              "{\r\n  \"advanced_mode\": true,\r\n  \"theme\": \"light\",\r\n  \"activity_level\": 2,\r\n"
              "  \"name\": \"Caf\\u00e9\"\r\n}");
    EXPECT_EQ(storage_manager::load_preferences(),
              (json{{"advanced_mode", true}, {"theme", "light"}, {"activity_level", 2}, {"name", "Caf\u00e9"}}));

    // Another program reads the file without letting it be replaced: the save fails and the
    // file keeps its previous content, with nothing left beside it.
    {
        HeldFile reader(file, FILE_SHARE_READ);
        EXPECT_ANY_THROW(storage_manager::save_preferences(json{{"theme", "dark"}}));
    }
    EXPECT_EQ(read_bytes(file), saved);
    for (const auto& entry : fs::directory_iterator(config::APP_DATA_DIR())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().filename(), "preferences.json") << entry.path().string();
        }
    }

    // Once it lets go, saving works again.
    storage_manager::save_preferences(json{{"theme", "dark"}});
    EXPECT_EQ(storage_manager::load_preferences()["theme"], "dark");
    EXPECT_TRUE(only_crlf(read_bytes(file)));
}

// Runs last in this program: logging stays on once set up.
TEST_F(WindowsDataFolder, LogFileLinesEndWithCrLf) {
    setup_logging(true);
    get_logger("storage_manager")->info(std::string("two\nlines"));
    flush_logging();
    const fs::path log = current_log_file();
    EXPECT_EQ(log, config::APP_DATA_DIR() / "logs" / "nudgewell.log");
    const std::string bytes = read_bytes(log);
    EXPECT_NE(bytes.find("Nudgewell DEBUG LOGGING ENABLED\r\n"), std::string::npos) << bytes;
    // Every line of a Windows text file ends with CR LF, the lines inside a record too.
    EXPECT_NE(bytes.find("two\r\nlines\r\n"), std::string::npos) << bytes;
    EXPECT_TRUE(only_crlf(bytes)) << bytes;
}
