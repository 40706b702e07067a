#include "platform/process_start.h"

#include <windows.h>

namespace platform {
namespace {

using SetAppIdFn = HRESULT(WINAPI*)(PCWSTR);

// Groups the program's windows under its own taskbar entry and icon. The call is looked up only in
// an already loaded shell library; where it is missing the step is skipped.
void set_application_identity() {
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    if (!shell) return;
    auto fn = reinterpret_cast<SetAppIdFn>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
    if (fn) fn(L"Varnel.Nudgewell");
}

}  // namespace

void prepare_process_start() {
    set_application_identity();
    SetProcessDPIAware();
}

}  // namespace platform
