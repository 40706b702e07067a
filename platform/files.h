#pragma once
// The file layer the preferences go through. Writing is split into the system's own steps (write,
// flush, sync, close, rename), each one call, so that a test can watch their order; reading takes
// only a regular file of bounded size.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// A file open for writing. Every step throws std::system_error on failure.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Hands bytes to the file; they may wait in the process's own buffer.
    virtual void write(const std::string& bytes) = 0;
    // Hands what the process holds to the system.
    virtual void flush() = 0;
    // Has the system put the file's bytes on the disk.
    virtual void sync() = 0;
    // Closes the file, reporting a close that failed. Nothing may follow.
    virtual void close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens path for writing, created or emptied. Throws std::system_error.
    virtual std::unique_ptr<OutputFile> create(const std::filesystem::path& path) = 0;
    // The file a replacement of path must be renamed over: path itself, or, where the system keeps
    // symbolic links and path is one, the file it finally names (through links to links), so that
    // the link stays a link; when that file does not exist yet, the name it will have, in the
    // folder the last link names. Throws std::system_error when a link cannot be followed to the
    // end (a loop, a file or a missing folder on the way) and, where the system keeps permissions
    // in the file, when the file exists and this user may not write it (as the system decides:
    // root may write any file).
    virtual std::filesystem::path replacement_target(const std::filesystem::path& path) = 0;
    // Opens path for writing, created or emptied, as the replacement of the file replaced: it gets
    // replaced's permissions where the system keeps them in the file and replaced exists, else
    // those of any new file. Throws std::system_error.
    virtual std::unique_ptr<OutputFile> create_replacement(const std::filesystem::path& path,
                                                           const std::filesystem::path& replaced) = 0;
    // Moves from over to in one step, replacing to, and makes the new name durable. Throws
    // std::system_error.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

// The system's file layer (one for the process, never freed).
FileSystem& system_file_system();

// The whole content of path. Refuses, with std::system_error, anything but a regular file (a
// folder, a device such as /dev/zero, a pipe: checked on the opened file, which is opened without
// waiting for a writer) and a file larger than max_bytes.
std::string read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes);

}  // namespace platform
