// The preferences' file layer on the Windows API.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace platform {
namespace {

// A path as UTF-8 for messages (path::string() would throw on names the code page cannot hold).
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

[[noreturn]] void throw_last_error(DWORD code, const std::string& what) {
    throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // Closes now and reports whether closing succeeded.
    bool close() {
        const bool ok = !valid() || CloseHandle(h_);
        h_ = nullptr;
        return ok;
    }

private:
    HANDLE h_;
};

// The bytes wait in the process until flush() hands them to the system with WriteFile.
class Win32OutputFile final : public OutputFile {
public:
    Win32OutputFile(std::filesystem::path path, HANDLE handle) : path_(std::move(path)), file_(handle) {}

    void write(const std::string& bytes) override { pending_ += bytes; }

    void flush() override {
        const char* next = pending_.data();
        std::size_t left = pending_.size();
        while (left > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(file_.get(), next, chunk, &written, nullptr))
                throw_last_error(GetLastError(), "cannot write " + utf8(path_));
            if (written == 0) throw_last_error(ERROR_WRITE_FAULT, "cannot write " + utf8(path_));
            next += written;
            left -= written;
        }
        pending_.clear();
    }

    void sync() override {
        if (!FlushFileBuffers(file_.get())) throw_last_error(GetLastError(), "cannot flush " + utf8(path_));
    }

    void close() override {
        if (!file_.close()) throw_last_error(GetLastError(), "cannot close " + utf8(path_));
    }

private:
    std::filesystem::path path_;
    Handle file_;
    std::string pending_;
};

class Win32FileSystem final : public FileSystem {
public:
    std::unique_ptr<OutputFile> create(const std::filesystem::path& path) override {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw_last_error(GetLastError(), "cannot create " + utf8(path));
        return std::make_unique<Win32OutputFile>(path, h);
    }

    // The name itself: a symbolic link at path is replaced by the new file, as MoveFileExW does.
    std::filesystem::path replacement_target(const std::filesystem::path& path) override { return path; }

    // A new file takes the folder's inherited access rules, as any file created there. A replaced
    // file marked read-only keeps its own rule: Windows refuses to rename over it (access denied),
    // so the replacement fails and the file stays as it is (wine replaces it all the same).
    std::unique_ptr<OutputFile> create_replacement(const std::filesystem::path& path,
                                                   const std::filesystem::path&) override {
        return create(path);
    }

    // Another program (a virus scanner, the search indexer, an editor) may hold the target open
    // for a moment; a few short retries ride that out.
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        constexpr int attempts = 10;
        constexpr DWORD pause_ms = 20;
        DWORD error = ERROR_SUCCESS;
        for (int i = 0; i < attempts; ++i) {
            if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
            error = GetLastError();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
            if (i + 1 < attempts) Sleep(pause_ms);
        }
        throw_last_error(error, "cannot replace " + utf8(to) + " with " + utf8(from));
    }
};

}  // namespace

FileSystem& system_file_system() {
    static FileSystem* files = new Win32FileSystem();
    return *files;
}

// Opening never waits: a folder fails to open as a file, and a pipe or a device (NUL, CON) opens
// at once and is refused by its type.
std::string read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) throw_last_error(GetLastError(), "cannot open " + utf8(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw std::runtime_error(utf8(path) + " is not a regular file");
    }
    const std::uintmax_t size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::string too_large = utf8(path) + " is larger than " + std::to_string(max_bytes) + " bytes";
    if (size > max_bytes) throw std::runtime_error(too_large);

    // Read to the end, but never more than the bound: the file may grow while it is read.
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            throw_last_error(GetLastError(), "cannot read " + utf8(path));
        if (got == 0) break;
        if (bytes.size() + got > max_bytes) throw std::runtime_error(too_large);
        bytes.append(buffer, got);
    }
    return bytes;
}

}  // namespace platform
