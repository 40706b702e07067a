// The layers include only downward. Reads every `#include "…"` of the program's own sources and
// reports each one that points to a layer its file's layer may not use, with the file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The layers, bottom to top, and what each may include. This table is the one place the rule is
// written down; the README's layout table describes it in words. app/gui (Qt) sits above app's
// Qt-free part, which the Windows build compiles without it.
const std::map<std::string, std::vector<std::string>> allowed_uses = {
    {"platform", {"platform"}},
    {"core", {"platform", "core"}},
    {"engine", {"platform", "core", "engine"}},
    {"ui", {"platform", "core", "engine", "ui"}},
    {"onboarding", {"platform", "core", "engine", "ui", "onboarding"}},
    {"app", {"platform", "core", "engine", "app"}},
    {"app/gui", {"platform", "core", "engine", "ui", "onboarding", "app", "app/gui"}},
};

// The layer a path (relative to the source folder, '/'-separated) belongs to: the longest layer
// name that is a folder prefix of it; empty when none is.
std::string layer_of(const std::string& path) {
    std::string best;
    for (const auto& [layer, uses] : allowed_uses) {
        if (path.compare(0, layer.size() + 1, layer + "/") == 0 && layer.size() > best.size()) best = layer;
    }
    return best;
}

struct Violation {
    std::string file;
    int line = 0;
    std::string included;
    std::string text() const { return file + ":" + std::to_string(line) + ": includes \"" + included + "\""; }
};

// Every quoted include in text (the contents of file) that file's layer may not use.
std::vector<Violation> check_source(const std::string& file, const std::string& text) {
    std::vector<Violation> found;
    const std::string layer = layer_of(file);
    static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]*)\")");
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        const std::string included = m[1];
        const std::string target = layer_of(included);
        const auto& uses = allowed_uses.at(layer);
        if (target.empty() || std::find(uses.begin(), uses.end(), target) == uses.end()) {
            found.push_back({file, number, included});
        }
    }
    return found;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string describe(const std::vector<Violation>& violations) {
    std::string text;
    for (const auto& v : violations) {
        std::string uses;
        for (const auto& layer : allowed_uses.at(layer_of(v.file))) uses += (uses.empty() ? "" : ", ") + layer;
        text += v.text() + " (" + layer_of(v.file) + "/ may include only " + uses + ")\n";
    }
    return text;
}

TEST(Layout, IncludesThatPointUpOrSidewaysAreReportedWithFileAndLine) {
    struct Case {
        std::string file;
        std::string include;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"engine/switching.cpp", "core/logger.h", true},
        {"engine/switching.cpp", "platform/system.h", true},
        {"engine/switching.cpp", "engine/key_group.h", true},
        {"platform/x11/pointer.cpp", "platform/x11/x_connection.h", true},
        {"ui/theme.h", "engine/automation_state.h", true},
        {"onboarding/wizard.cpp", "ui/theme.h", true},
        {"app/gui/varnel_app.cpp", "app/hotkey_manager.h", true},
        {"app/gui/varnel_app.cpp", "onboarding/wizard.h", true},
        {"platform/x11/pointer.cpp", "core/logger.h", false},
        {"platform/posix/text.cpp", "engine/input_devices.h", false},
        {"core/config.h", "app/config.h", false},
        {"core/logger.cpp", "engine/clock.h", false},
        {"engine/clock.cpp", "ui/theme.h", false},
        {"ui/theme.h", "app/config.h", false},
        {"ui/theme.h", "onboarding/wizard.h", false},
        {"app/hotkey_manager.h", "app/gui/varnel_app.h", false},
        {"app/hotkey_manager.h", "ui/theme.h", false},
        {"engine/clock.cpp", "clock.h", false},  // a path that names no layer hides where it points
        {"core/config.cpp", "fakes/fake_clock.h", false},
    };
    for (const auto& c : cases) {
        const std::string text = "// first line\n#include <string>\n\n#include \"" + c.include + "\"\n";
        const auto found = check_source(c.file, text);
        if (c.allowed) {
            EXPECT_TRUE(found.empty()) << c.file << " -> " << c.include;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.file << " -> " << c.include;
            EXPECT_EQ(found[0].text(), c.file + ":4: includes \"" + c.include + "\"");
        }
    }
    // Spacing inside the directive does not hide it; angle-bracket includes are the system's.
    EXPECT_EQ(check_source("core/a.cpp", "  #  include  \"app/x.h\"\n").size(), 1u);
    EXPECT_TRUE(check_source("core/a.cpp", "#include <app/x.h>\n").empty());
}

TEST(Layout, EveryIncludeOfTheProgramPointsDown) {
    const fs::path root = NW_SOURCE_DIR;
    std::vector<Violation> violations;
    std::map<std::string, int> files_per_layer;
    for (const auto& [layer, uses] : allowed_uses) {
        if (layer.find('/') != std::string::npos || !fs::is_directory(root / layer)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            ++files_per_layer[layer_of(relative)];
            const auto found = check_source(relative, read_file(entry.path()));
            violations.insert(violations.end(), found.begin(), found.end());
        }
    }
    EXPECT_TRUE(violations.empty()) << "includes that point to a layer the file's layer may not use:\n"
                                    << describe(violations);
    // The walk saw the program: every Qt-free layer holds sources.
    for (const char* layer : {"platform", "core", "engine", "app"}) {
        EXPECT_GT(files_per_layer[layer], 0) << layer;
    }
}

}  // namespace
