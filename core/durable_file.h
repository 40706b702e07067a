#pragma once
// Writing a file so that it survives a crash or a power cut: the bytes reach the disk before the
// file is closed, and a replaced file is only ever renamed over once its new content is there.
#include <filesystem>
#include <string>

#include "platform/files.h"

// Writes bytes to path (created or emptied): write, flush, sync, close. Throws on failure.
void write_durably(platform::FileSystem& files, const std::filesystem::path& path, const std::string& bytes);

// Writes bytes to path as a new file (anything at path is replaced) with the permissions of the
// file like, where the system keeps them in the file: write, flush, sync, close. Throws on failure.
void write_durably_like(platform::FileSystem& files, const std::filesystem::path& path, const std::string& bytes,
                        const std::filesystem::path& like);

// Replaces file with bytes in one step: writes them durably beside it (file + ".tmp"), with the
// permissions of the file it replaces, then renames that over file. Where file is a symbolic link
// the file it finally names is replaced instead (or made, where it does not exist yet but its
// folder does), the temporary file beside that one, and the link stays. A link that cannot be
// followed, or a file this user may not write, fails the replacement. On failure file keeps its
// previous content, the temporary file is removed and the error is thrown.
void replace_durably(platform::FileSystem& files, const std::filesystem::path& file, const std::string& bytes);
