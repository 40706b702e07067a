#pragma once
// What the window tests share: one QApplication for the test program (offscreen through
// QT_QPA_PLATFORM in the test's environment) and temporary folders.
#include <QApplication>

#include <filesystem>

#include "fakes/temp_dir.h"

namespace guitest {

namespace fs = std::filesystem;

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "nudgewell-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);  // never destroyed
    return *instance;
}

using fakes::TempDir;

}  // namespace guitest
