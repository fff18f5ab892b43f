/*
 * Gives string box tests a private device folder, a new CMachineState and helpers that write input
 * files in a chosen encoding. The order matters: UseLanguage sets the language on the current hub,
 * WriteStringBox takes the target folder from that language, and Load then runs the loader. A test
 * that replaces hub must call UseLanguage again, because the language settings live in the hub.
 */
#pragma once
// A hub of its own on a fresh device root, with stringbox.ini files written for it in either
// encoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include "machine/MachineState.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

enum class Encoding { Utf16, EightBit };

inline const char* EncodingName(Encoding e)
{
    return e == Encoding::Utf16 ? "UTF-16" : "8-bit";
}

// The file as the panel's tools write it: FF FE and UTF-16LE, or UTF-8 bytes.
inline std::string EncodeStringBox(const std::wstring& text, Encoding encoding)
{
    if (encoding == Encoding::EightBit)
        return WideToUtf8(text);
    std::string bytes = "\xFF\xFE";
    // Units go out low byte first: U+8FD0 becomes D0 8F. A character above U+FFFF takes two units.
    for (char16_t unit : WideToUtf16(text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

class StringBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<testsupport::TempDir>("stringbox");
        for (const char* folder : {"CH", "EN", "FR", "GR", "ITA", "TUR", "SPN"})
            std::filesystem::create_directories(root->Join(std::string("VornZN/languages/") + folder));
        std::filesystem::create_directories(root->Join("VornKW"));
        SetDeviceRoot(root->path());
        SetStorageReady(true);
        hub = std::make_unique<CMachineState>();
        UseLanguage(0);
    }

    // Language index and its folder, as LoadLanguage sets them.
    void UseLanguage(int language)
    {
        // The order must match FolderOf, or files would be written where the loader does not look.
        // Numbers outside 0 to 6 use the CH folder but keep their own value in Language.
        static const wchar_t* const folders[] = {L"CH", L"EN", L"FR", L"GR", L"ITA", L"TUR", L"SPN"};
        hub->Language = static_cast<BYTE>(language);
        hub->LanguageFolder = CString(L"\\VornZN\\languages\\") + (language >= 0 && language < 7 ? folders[language] : L"CH") + L"\\";
    }
    std::string FolderOf(int language) const
    {
        static const char* const folders[] = {"CH", "EN", "FR", "GR", "ITA", "TUR", "SPN"};
        return std::string("VornZN/languages/") + (language >= 0 && language < 7 ? folders[language] : "CH");
    }

    void WriteBytes(const std::string& relative, const std::string& bytes) const
    {
        FILE* file = std::fopen(root->Join(relative).c_str(), "wb");
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(file, nullptr) << relative;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    void WriteStringBox(const std::string& bytes) const { WriteBytes(FolderOf(hub->Language) + "/stringbox.ini", bytes); }
    void WriteStringBox(const std::wstring& text, Encoding encoding) const { WriteStringBox(EncodeStringBox(text, encoding)); }

    std::wstring Load() { return hub->LoadStringBox().str(); }

    // Declared before hub so that it is destroyed after it: the folder outlasts the hub that reads
    // from it.
    std::unique_ptr<testsupport::TempDir> root;
    std::unique_ptr<CMachineState> hub;
};
