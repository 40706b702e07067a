#include "core/durable_file.h"

#include <system_error>

void write_durably(platform::FileSystem& files, const std::filesystem::path& path, const std::string& bytes) {
    auto file = files.create(path);
    file->write(bytes);
    file->flush();
    file->sync();
    file->close();
}

void replace_durably(platform::FileSystem& files, const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    try {
        write_durably(files, tmp, bytes);
        files.rename(tmp, file);
    } catch (...) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(tmp, ec)) std::filesystem::remove(tmp, ec);
        throw;
    }
}
