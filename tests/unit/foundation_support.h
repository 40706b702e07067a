#pragma once
// Small helpers shared by the foundation tests: temporary folders, whole-file reads and writes,
// environment changes and the parsing of log-file lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>  // brings dup, dup2, fileno and close on every system

#include "fakes/temp_dir.h"
#include "platform/system.h"

namespace nwtest {

namespace fs = std::filesystem;

using fakes::TempDir;

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A path as the UTF-8 text a log line carries.
inline std::string utf8(const fs::path& path) {
    auto u = path.u8string();
    return std::string(u.begin(), u.end());
}

// Text written with "\n" line breaks, as the system writes it (CR LF on Windows).
inline std::string with_system_line_ends(const std::string& text) {
    const std::string le = platform::line_ending();
    std::string out;
    for (char c : text) {
        if (c == '\n') out += le;
        else out += c;
    }
    return out;
}

// Sets (or, with an empty value, clears) an environment variable for this process and the
// processes it starts. putenv keeps the pointer, so every entry is kept, also once replaced.
inline void set_env(const std::string& name, const std::string& value) {
    static auto* entries = new std::list<std::string>();  // never destroyed; nodes never move
    entries->push_back(name + "=" + value);
    putenv(entries->back().data());
}

// Splits text into lines at "\n", dropping one "\r" before each break; a last line without a
// break is kept.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// One line of the log file: "LEVEL YYYY-mm-dd HH:MM:SS - name - message".
struct LogLine {
    std::string level;
    std::string time;
    std::string name;
    std::string message;
    bool parsed = false;
};

inline LogLine parse_log_line(const std::string& line) {
    static const std::regex form(R"(^([A-Z]+) (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) - ([^ ]+) - (.*)$)");
    std::smatch m;
    LogLine out;
    if (std::regex_match(line, m, form)) {
        out = {m[1], m[2], m[3], m[4], true};
    }
    return out;
}

inline std::vector<LogLine> parse_log(const std::string& text) {
    std::vector<LogLine> out;
    for (const auto& line : split_lines(text)) out.push_back(parse_log_line(line));
    return out;
}

// Sends what the process writes to one of its standard descriptors (1 or 2) into a file while it
// lives; finish() restores the descriptor and returns the bytes exactly as written (gtest's own
// capture reads back in text mode, which hides a CR on Windows). The file is opened as text, as a
// console or a pipe would be.
class FdCapture {
public:
    explicit FdCapture(int fd) : fd_(fd), dir_("capture") {
        std::fflush(nullptr);
        saved_ = dup(fd_);
        FILE* file = std::fopen((dir_.path / "captured").string().c_str(), "w");
        dup2(fileno(file), fd_);
        std::fclose(file);
    }
    ~FdCapture() { finish(); }
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;

    std::string finish() {
        if (saved_ >= 0) {
            std::fflush(nullptr);
            dup2(saved_, fd_);
            close(saved_);
            saved_ = -1;
            text_ = read_bytes(dir_.path / "captured");
        }
        return text_;
    }

private:
    int fd_;
    int saved_ = -1;
    TempDir dir_;
    std::string text_;
};

inline std::uintmax_t file_size_or_zero(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace nwtest
