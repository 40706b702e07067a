#pragma once
// A fresh folder under the system's temp folder, named after the test's tag, removed with
// everything in it at the end.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace fakes {

class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        std::random_device rd;
        for (;;) {
            char name[64];
            std::snprintf(name, sizeof name, "nw-%s-%08x%08x", tag.c_str(), rd(), rd());
            path = std::filesystem::temp_directory_path() / name;
            if (std::filesystem::create_directory(path)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path;
};

}  // namespace fakes
