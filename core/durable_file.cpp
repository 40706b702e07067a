/*
 * Implements durable writes on platform::FileSystem, whose file objects do the actual I/O. Every
 * write goes write, flush, sync, close in that order.
 */
#include "core/durable_file.h"

#include <system_error>

namespace {

void write_all(platform::OutputFile& file, const std::string& bytes) {
    file.write(bytes);
    file.flush();
    file.sync();
    file.close();
}

}  // namespace

void write_durably(platform::FileSystem& files, const std::filesystem::path& path, const std::string& bytes) {
    write_all(*files.create(path), bytes);
}

void write_durably_like(platform::FileSystem& files, const std::filesystem::path& path, const std::string& bytes,
                        const std::filesystem::path& like) {
    write_all(*files.create_replacement(path, like), bytes);
}

void replace_durably(platform::FileSystem& files, const std::filesystem::path& file, const std::string& bytes) {
    // The temporary file is named after the resolved target, so it sits in the target's folder and
    // the rename stays within it.
    const std::filesystem::path target = files.replacement_target(file);
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    try {
        write_all(*files.create_replacement(tmp, target), bytes);
        files.rename(tmp, target);
    } catch (...) {
        std::error_code ec;
        // Cleanup errors go into ec, so the original exception is the one rethrown.
        if (std::filesystem::is_regular_file(tmp, ec)) std::filesystem::remove(tmp, ec);
        throw;
    }
}
