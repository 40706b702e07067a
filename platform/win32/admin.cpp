#include "platform/admin.h"

#include <windows.h>

#include "platform/win32/admin.h"

namespace platform {

namespace win32 {

bool ask_shell_is_admin(const wchar_t* library, const char* function) {
    try {
        HMODULE module = GetModuleHandleW(library);
        const bool loaded_here = module == nullptr;
        if (loaded_here) module = LoadLibraryW(library);
        if (module == nullptr) return false;
        using Query = BOOL(WINAPI*)();
        auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(module, function)));
        const bool admin = query != nullptr && query() != FALSE;
        if (loaded_here) FreeLibrary(module);
        return admin;
    } catch (...) {
        return false;
    }
}

}  // namespace win32

bool is_admin() { return win32::ask_shell_is_admin(L"shell32.dll", "IsUserAnAdmin"); }

}  // namespace platform
