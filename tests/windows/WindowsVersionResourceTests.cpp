// The module's version resource, read through the Windows API as Explorer's Details tab and
// installers read it.
#include "WindowsTestEnvironment.h"

#ifndef NOMINMAX // JUCE's headers may have defined it already
 #define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

TEST (WindowsModule, VersionResourceNamesTheProductItsCompanyAndVersion)
{
    // fileFromEnvironment gives an empty File for an unset or relative path, so the assertion
    // below stops the test before Windows gets an empty name.
    const auto modulePath = fileFromEnvironment ("SPINDREL_WINDOWS_MODULE").getFullPathName();
    ASSERT_TRUE (modulePath.isNotEmpty());
    const auto* module = modulePath.toWideCharPointer();

    DWORD ignored = 0;
    // On failure the size is zero, so the vector stays empty.
    std::vector<char> resource (GetFileVersionInfoSizeW (module, &ignored));
    ASSERT_FALSE (resource.empty()) << "no version resource, Windows error " << GetLastError();
    ASSERT_TRUE (GetFileVersionInfoW (module, 0, (DWORD) resource.size(), resource.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // A lone backslash names the root block, the VS_FIXEDFILEINFO whose signature is checked next.
    ASSERT_TRUE (VerQueryValueW (resource.data(), L"\\", reinterpret_cast<void**> (&fixed), &length));
    EXPECT_EQ (fixed->dwSignature, VS_FFI_SIGNATURE);
    // MAKELONG (4, 1) puts 1 in the high word and 4 in the low, so with the zero below the file
    // version reads 1.4.0.0.
    EXPECT_EQ (fixed->dwFileVersionMS, MAKELONG (4, 1));
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);
    EXPECT_EQ (fixed->dwProductVersionMS, MAKELONG (4, 1));
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
    EXPECT_EQ (fixed->dwFileType, (DWORD) VFT_DLL);

    // The strings are looked up in the language and code page that the resource lists first.
    struct Translation { WORD language; WORD codePage; }* translation = nullptr;
    ASSERT_TRUE (VerQueryValueW (resource.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**> (&translation), &length));
    // length counts bytes, so this asks for at least one language and code page pair.
    ASSERT_GE (length, sizeof (Translation));

    struct Value { const wchar_t* key; const char* expected; };
    for (const auto& value : { Value { L"ProductName", "Spindrel" }, Value { L"FileDescription", "Spindrel" },
                               Value { L"CompanyName", "Quellmark" }, Value { L"FileVersion", "1.4.0" },
                               Value { L"ProductVersion", "1.4.0" }, Value { L"OriginalFilename", "Spindrel.vst3" },
                               Value { L"InternalName", "Spindrel" } })
    {
        wchar_t path[64];
        // Language 0x409 with code page 0x4b0 would give \StringFileInfo\040904b0\ProductName; the
        // longest key makes 41 characters, inside the 64-character buffer.
        swprintf (path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, value.key);
        wchar_t* text = nullptr;
        const juce::String key (value.key);
        ASSERT_TRUE (VerQueryValueW (resource.data(), path, reinterpret_cast<void**> (&text), &length)) << key;
        // A mismatch below does not stop the loop, so every value read is printed.
        std::printf ("%s: %s\n", key.toRawUTF8(), juce::String (text).toRawUTF8());
        EXPECT_EQ (juce::String (text), value.expected) << key;
    }
}
