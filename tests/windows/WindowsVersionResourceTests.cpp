// The module's version resource, read through the Windows API as Explorer's Details tab and
// installers read it.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::wstring moduleFromEnvironment()
{
    std::vector<wchar_t> path (GetEnvironmentVariableW (L"SPINDREL_WINDOWS_MODULE", nullptr, 0) + 1);
    GetEnvironmentVariableW (L"SPINDREL_WINDOWS_MODULE", path.data(), (DWORD) path.size());
    return path.data();
}

std::string utf8 (const wchar_t* text)
{
    std::string result ((size_t) WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), (int) result.size(), nullptr, nullptr);
    result.pop_back();
    return result;
}
} // namespace

TEST (WindowsModule, VersionResourceNamesTheProductItsCompanyAndVersion)
{
    const auto module = moduleFromEnvironment();
    ASSERT_FALSE (module.empty()) << "SPINDREL_WINDOWS_MODULE is not set; run scripts/test-windows.sh";

    DWORD ignored = 0;
    std::vector<char> resource (GetFileVersionInfoSizeW (module.c_str(), &ignored));
    ASSERT_FALSE (resource.empty()) << "no version resource, Windows error " << GetLastError();
    ASSERT_TRUE (GetFileVersionInfoW (module.c_str(), 0, (DWORD) resource.size(), resource.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE (VerQueryValueW (resource.data(), L"\\", reinterpret_cast<void**> (&fixed), &length));
    EXPECT_EQ (fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ (fixed->dwFileVersionMS, MAKELONG (4, 1));
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);
    EXPECT_EQ (fixed->dwProductVersionMS, MAKELONG (4, 1));
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
    EXPECT_EQ (fixed->dwFileType, (DWORD) VFT_DLL);

    // The strings are looked up in the language and code page that the resource lists first.
    struct Translation { WORD language; WORD codePage; }* translation = nullptr;
    ASSERT_TRUE (VerQueryValueW (resource.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**> (&translation), &length));
    ASSERT_GE (length, sizeof (Translation));

    struct Value { const wchar_t* key; const char* expected; };
    for (const auto& value : { Value { L"ProductName", "Spindrel" }, Value { L"FileDescription", "Spindrel" },
                               Value { L"CompanyName", "Quellmark" }, Value { L"FileVersion", "1.4.0" },
                               Value { L"ProductVersion", "1.4.0" }, Value { L"OriginalFilename", "Spindrel.vst3" },
                               Value { L"InternalName", "Spindrel" } })
    {
        wchar_t path[64];
        swprintf (path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, value.key);
        wchar_t* text = nullptr;
        const auto key = utf8 (value.key);
        ASSERT_TRUE (VerQueryValueW (resource.data(), path, reinterpret_cast<void**> (&text), &length)) << key;
        std::printf ("%s: %s\n", key.c_str(), utf8 (text).c_str());
        EXPECT_EQ (utf8 (text), value.expected) << key;
    }
}
