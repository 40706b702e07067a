#pragma once
// What the window tests share: one QApplication for the test program (offscreen through
// QT_QPA_PLATFORM in the test's environment) and temporary folders.
#include <QApplication>

#include <filesystem>
#include <random>
#include <string>

namespace guitest {

namespace fs = std::filesystem;

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "nudgewell-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);  // never destroyed
    return *instance;
}

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "gui") {
        std::random_device rd;
        for (;;) {
            path = fs::temp_directory_path() / ("nw-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
            if (fs::create_directory(path)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    fs::path path;
};

}  // namespace guitest
