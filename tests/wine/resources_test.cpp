// The resources glidestone.exe carries, read back from a program linked with the same resource
// script: the version record as Explorer's properties show it, the application icon in all its
// sizes, and the manifest's execution level.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

std::wstring own_path() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

// The whole version record of the running program.
std::vector<BYTE> version_record() {
    const std::wstring path = own_path();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> record(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, record.data())) return {};
    return record;
}

// A text of the record's U.S. English, Unicode string table ("040904B0"), as Explorer reads it.
std::optional<std::wstring> version_text(std::vector<BYTE>& record, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(record.data(), key.c_str(), &value, &length) || !value) return std::nullopt;
    return std::wstring(static_cast<const wchar_t*>(value));
}

#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

std::string resource_bytes(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return std::string(static_cast<const char*>(data), SizeofResource(nullptr, found));
}

TEST(WindowsResources, VersionRecordNamesTheProgramItsMakerAndVersion) {
    std::vector<BYTE> record = version_record();
    ASSERT_FALSE(record.empty()) << "no version record, error " << GetLastError();

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));  // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);              // .0.0
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
        const wchar_t* name;
        const wchar_t* expected;
    } texts[] = {
        {L"CompanyName", L"Varnel"},           {L"ProductName", L"Nudgewell"},
        {L"FileDescription", L"Nudgewell"},    {L"FileVersion", L"1.0.0.0"},
        {L"ProductVersion", L"1.0.0.0"},       {L"InternalName", L"glidestone"},
        {L"OriginalFilename", L"glidestone.exe"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(std::string(t.name, t.name + wcslen(t.name)));
        const auto value = version_text(record, t.name);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(*value == t.expected);
    }
}

// The icon group the shell shows for the program holds the seven sizes from 16 to 256 pixels,
// each an icon image of its own.
TEST(WindowsResources, ApplicationIconHasItsSevenSizes) {
    const std::string group = resource_bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), sizeof(IconGroupHeader));
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
    EXPECT_EQ(header->type, 1);
    ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + header->count * sizeof(IconGroupEntry));
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group.data() + sizeof(IconGroupHeader));
    std::set<int> sizes;
    for (WORD i = 0; i < header->count; ++i) {
        const int width = entries[i].width == 0 ? 256 : entries[i].width;
        const int height = entries[i].height == 0 ? 256 : entries[i].height;
        EXPECT_EQ(width, height);
        sizes.insert(width);
        const std::string image = resource_bytes(RT_ICON, MAKEINTRESOURCEW(entries[i].id));
        EXPECT_EQ(image.size(), entries[i].bytes) << "icon image " << entries[i].id;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    // The shell's own way to the icon finds it too.
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 48, 48, 0));
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
}

// The program asks for no elevation: it runs with the rights of whoever starts it.
TEST(WindowsResources, ManifestRunsTheProgramAsItsInvoker) {
    const std::string manifest = resource_bytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("name=\"Varnel.Nudgewell.glidestone\""), std::string::npos);
}

}  // namespace
