// The preferences' file layer on POSIX systems (Linux, macOS).
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

[[noreturn]] void throw_errno(int error, const std::string& what) {
    throw std::system_error(error ? error : EIO, std::generic_category(), what);
}

// The most links one name is followed through, as the system's own limit (Linux's 40).
constexpr int max_links = 40;

// What the link at path names, as written in it.
std::filesystem::path link_target(const std::filesystem::path& path, const std::string& what) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) throw_errno(errno, what);
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// path with every link and "." or ".." in it resolved; it must exist.
std::filesystem::path resolved(const std::filesystem::path& path, const std::string& what) {
    char* full = ::realpath(path.c_str(), nullptr);
    if (full == nullptr) throw_errno(errno, what);
    std::filesystem::path result(full);
    std::free(full);
    return result;
}

// path itself, when this user may write it, as the system decides for the process's effective
// user (root may write any file); a file that may not be written is never replaced either.
std::filesystem::path may_write(std::filesystem::path path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) throw_errno(errno, "cannot write " + path.string());
    return path;
}

// The bytes wait in the process until flush() hands them to the system.
class PosixOutputFile final : public OutputFile {
public:
    PosixOutputFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~PosixOutputFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;

    void write(const std::string& bytes) override { pending_ += bytes; }

    void flush() override {
        std::size_t done = 0;
        while (done < pending_.size()) {
            const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw_errno(errno, "cannot write " + path_.string());
            }
            done += static_cast<std::size_t>(n);
        }
        pending_.clear();
    }

    void sync() override {
        if (::fsync(fd_) != 0) throw_errno(errno, "cannot flush " + path_.string());
    }

    void close() override {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw_errno(errno, "cannot close " + path_.string());
    }

private:
    std::filesystem::path path_;
    int fd_;
    std::string pending_;
};

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<OutputFile> create(const std::filesystem::path& path) override {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw_errno(errno, "cannot open " + path.string());
        return std::make_unique<PosixOutputFile>(path, fd);
    }

    // Only a path that is itself a link is resolved; any other path (a missing file included) is
    // replaced where it is named. The links are followed one by one, as opening the path would
    // follow them, so that a link naming a file not made yet leads to where that file would be.
    std::filesystem::path replacement_target(const std::filesystem::path& path) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            throw_errno(errno, "cannot examine " + path.string());
        }
        if (!S_ISLNK(st.st_mode)) return may_write(path);
        const std::string cannot_follow = "cannot follow the link " + path.string();
        std::filesystem::path current = path;
        for (int followed = 0; followed < max_links; ++followed) {
            const std::filesystem::path next = link_target(current, cannot_follow);
            current = next.is_absolute() ? next : current.parent_path() / next;
            if (::lstat(current.c_str(), &st) == 0) {
                if (S_ISLNK(st.st_mode)) continue;
                return may_write(resolved(current, cannot_follow));
            }
            if (errno != ENOENT) throw_errno(errno, cannot_follow);
            // The name is free: the file will be made there, in the folder the link names, which
            // must exist (a link never makes a folder).
            const std::filesystem::path name = current.filename();
            if (name.empty() || name == "." || name == "..") throw_errno(EISDIR, cannot_follow);
            const std::filesystem::path folder = current.parent_path().empty() ? "." : current.parent_path();
            return resolved(folder, cannot_follow) / name;
        }
        throw_errno(ELOOP, cannot_follow);
    }

    // The new file is created exclusively (a name planted at path is never followed): private,
    // then given the replaced file's read, write and execute bits exactly (the process's umask
    // does not apply), so 0444 stays 0444 and 0600 stays 0600; without a replaced file it has the
    // mode of any new file. A file left at path by a save that was cut short (perhaps read-only by
    // now) is removed first, so the new one is always a fresh file of this process's own.
    std::unique_ptr<OutputFile> create_replacement(const std::filesystem::path& path,
                                                   const std::filesystem::path& replaced) override {
        struct stat st {};
        const bool replacing = ::stat(replaced.c_str(), &st) == 0;
        if (!replacing && errno != ENOENT) throw_errno(errno, "cannot examine " + replaced.string());
        ::unlink(path.c_str());  // nothing there is the usual case; anything left makes the open fail
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0644);
        if (fd < 0) throw_errno(errno, "cannot open " + path.string());
        auto file = std::make_unique<PosixOutputFile>(path, fd);
        if (replacing && ::fchmod(fd, st.st_mode & 0777) != 0)
            throw_errno(errno, "cannot set the permissions of " + path.string());
        return file;
    }

    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) throw_errno(errno, "cannot replace " + to.string());
        // Make the new name durable as well.
        const int dir = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileSystem& system_file_system() {
    static FileSystem* files = new PosixFileSystem();
    return *files;
}

// Opened without waiting (a FIFO without a writer would block an ordinary open for ever), then
// checked on the opened descriptor, so a name swapped between a check and the open cannot slip by.
std::string read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) throw_errno(errno, "cannot open " + path.string());
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw_errno(errno, "cannot read " + path.string());
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(path.string() + " is not a regular file");
    const std::string too_large = path.string() + " is larger than " + std::to_string(max_bytes) + " bytes";
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) throw std::runtime_error(too_large);

    // Read to the end, but never more than the bound: the file may grow while it is read.
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno, "cannot read " + path.string());
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) throw std::runtime_error(too_large);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace platform
