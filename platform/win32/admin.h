#pragma once
// The administrator check of the Windows shell, with the library and function named, so that
// tests can take the roads where either is missing.

namespace platform::win32 {

// Calls the argument-less BOOL function `function` of `library` (loaded for the call when the
// process has not loaded it yet); true when it answers non-zero, false when the library or the
// function cannot be found.
bool ask_shell_is_admin(const wchar_t* library, const char* function);

}  // namespace platform::win32
