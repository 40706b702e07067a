#pragma once
// The system's file layer with every step written to a journal ("create NAME", "write NAME",
// "flush NAME", "sync NAME", "close NAME", "rename FROM TO"; names without their folder) before it
// runs. One chosen step can fail instead of running. A rename also notes the bytes the renamed
// file holds on the disk at that moment.
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "fakes/journal.h"
#include "platform/files.h"

namespace fakes {

class RecordingFiles : public platform::FileSystem {
public:
    explicit RecordingFiles(platform::FileSystem& real) : real_(real) {}

    // The step ("create", "write", "flush", "sync", "close", "rename") that fails from now on.
    void fail_at(std::string step) { failing_ = std::move(step); }

    std::unique_ptr<platform::OutputFile> create(const std::filesystem::path& path) override {
        step("create", path);
        return std::make_unique<File>(*this, path, real_.create(path));
    }

    // Only reads the file system: not a step of the journal.
    std::filesystem::path replacement_target(const std::filesystem::path& path) override {
        return real_.replacement_target(path);
    }

    // A "create" step like any other; the full path goes to created.
    std::unique_ptr<platform::OutputFile> create_replacement(const std::filesystem::path& path,
                                                             const std::filesystem::path& replaced) override {
        step("create", path);
        created.push_back(path);
        return std::make_unique<File>(*this, path, real_.create_replacement(path, replaced));
    }

    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        step("rename", from, " " + name(to));
        {
            std::ifstream in(from, std::ios::binary);  // closed before the rename (Windows)
            on_disk_at_rename[name(from)] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        renamed.emplace_back(from, to);
        real_.rename(from, to);
    }

    Journal journal;
    std::map<std::string, std::string> on_disk_at_rename;
    // Full paths of the replacements created and of the renames made, in order.
    std::vector<std::filesystem::path> created;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renamed;

private:
    class File : public platform::OutputFile {
    public:
        File(RecordingFiles& owner, std::filesystem::path path, std::unique_ptr<platform::OutputFile> real)
            : owner_(owner), path_(std::move(path)), real_(std::move(real)) {}
        void write(const std::string& bytes) override {
            owner_.step("write", path_);
            real_->write(bytes);
        }
        void flush() override {
            owner_.step("flush", path_);
            real_->flush();
        }
        void sync() override {
            owner_.step("sync", path_);
            real_->sync();
        }
        void close() override {
            owner_.step("close", path_);
            real_->close();
        }

    private:
        RecordingFiles& owner_;
        std::filesystem::path path_;
        std::unique_ptr<platform::OutputFile> real_;
    };

    static std::string name(const std::filesystem::path& path) {
        const auto u = path.filename().u8string();
        return std::string(u.begin(), u.end());
    }

    void step(const std::string& what, const std::filesystem::path& path, const std::string& more = "") {
        journal.add(what + " " + name(path) + more);
        if (what == failing_) throw std::system_error(std::make_error_code(std::errc::io_error), what + " failed");
    }

    platform::FileSystem& real_;
    std::string failing_;
};

}  // namespace fakes
