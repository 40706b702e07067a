// The administrator check through the shell's IsUserAnAdmin, on the real Windows API.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/admin.h"
#include "platform/win32/admin.h"

namespace {

// The same question asked another way: is the process token a member of the local
// Administrators group?
bool token_is_in_administrators() {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, sid, &member)) return false;
    return member != FALSE;
}

}  // namespace

TEST(AdminCheck, AnswersWhatTheTokenSays) {
    EXPECT_EQ(platform::is_admin(), token_is_in_administrators());
    // Asked again, the same answer (the shell library is not left half-loaded).
    EXPECT_EQ(platform::is_admin(), token_is_in_administrators());
}

TEST(AdminCheck, MissingLibraryOrFunctionCountsAsNotAdmin) {
    struct Case {
        const wchar_t* library;
        const char* function;
    };
    const Case cases[] = {
        {L"shell32.dll", "NoSuchAdminQuery"},
        {L"nudgewell-no-such-library.dll", "IsUserAnAdmin"},
        {L"kernel32.dll", "IsUserAnAdmin"},  // a library that has no such function
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_FALSE(platform::win32::ask_shell_is_admin(c.library, c.function));
    }
}

// A library the process had not loaded is loaded for the question and released again.
TEST(AdminCheck, LibraryLoadedForTheQuestionIsReleased) {
    ASSERT_EQ(GetModuleHandleW(L"msimg32.dll"), nullptr) << "the test needs a library nothing loaded yet";
    EXPECT_FALSE(platform::win32::ask_shell_is_admin(L"msimg32.dll", "NoSuchAdminQuery"));
    EXPECT_EQ(GetModuleHandleW(L"msimg32.dll"), nullptr);
}
