#pragma once
// What the core asks of the operating system beyond the standard library. Each platform folder
// implements these; shared code never asks which system it runs on.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// "Windows", "Darwin", or the kernel's own name ("Linux").
std::string system_name();
// The system's release text (uname release; the Windows version number).
std::string system_release();

// The user's home folder.
std::filesystem::path home_folder();

// The per-user local (not roaming) application-data folder where the system has one (Windows);
// nullopt elsewhere.
std::optional<std::filesystem::path> local_app_data_folder();

// Reads a DWORD value under HKEY_CURRENT_USER; nullopt where there is no registry or no value.
std::optional<std::uint32_t> read_current_user_dword(const std::string& subkey, const std::string& value);

// The system's text line ending: "\r\n" on Windows, "\n" elsewhere.
const char* line_ending();

// Binds standard input, output and error to the null device where they are closed.
void bind_missing_standard_streams();

// Sleeps for the given number of seconds as precisely as the system allows.
void precise_sleep(double seconds);

}  // namespace platform
