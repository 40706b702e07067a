#pragma once
// Small helpers for the tests that run on the real Windows API: whole-file reads and writes, a
// registry value that is put back as it was, and a file held open the way another program may.
#ifndef NOGDI
#define NOGDI  // no drawing here, and none of wingdi.h's macros (ERROR...)
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace wintest {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read a test file");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write a test file");
}

// Another program's open handle on a file, with the given sharing; closed when destroyed.
class HeldFile {
public:
    HeldFile(const std::filesystem::path& path, DWORD share)
        : h_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (h_ == INVALID_HANDLE_VALUE) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "hold");
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void release() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// One value under HKEY_CURRENT_USER that a test sets or deletes; its previous state (absent or
// its old bytes and type) is restored at the end.
class CurrentUserValue {
public:
    CurrentUserValue(std::wstring subkey, std::wstring name) : subkey_(std::move(subkey)), name_(std::move(name)) {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            DWORD type = 0, size = 0;
            if (RegQueryValueExW(key, name_.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
                std::vector<BYTE> data(size);
                if (RegQueryValueExW(key, name_.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
                    data.resize(size);
                    saved_ = Saved{type, std::move(data)};
                }
            }
            RegCloseKey(key);
        }
    }
    ~CurrentUserValue() {
        if (saved_) set_raw(saved_->type, saved_->data.data(), static_cast<DWORD>(saved_->data.size()));
        else remove();
    }
    CurrentUserValue(const CurrentUserValue&) = delete;
    CurrentUserValue& operator=(const CurrentUserValue&) = delete;

    void set_dword(std::uint32_t value) {
        DWORD v = value;
        set_raw(REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    }
    void set_qword(std::uint64_t value) { set_raw(REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)); }
    void set_text(const std::wstring& text) {
        set_raw(REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void set_raw(DWORD type, const BYTE* data, DWORD size) {
        HKEY key;
        LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        if (s != ERROR_SUCCESS) throw std::system_error(s, std::system_category(), "RegCreateKeyExW");
        s = RegSetValueExW(key, name_.c_str(), 0, type, data, size);
        RegCloseKey(key);
        if (s != ERROR_SUCCESS) throw std::system_error(s, std::system_category(), "RegSetValueExW");
    }
    void remove() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        RegDeleteValueW(key, name_.c_str());
        RegCloseKey(key);
    }

private:
    struct Saved {
        DWORD type;
        std::vector<BYTE> data;
    };
    std::wstring subkey_, name_;
    std::optional<Saved> saved_;
};

}  // namespace wintest
