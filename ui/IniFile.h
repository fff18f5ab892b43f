#pragma once
// A small INI file held in memory: string and integer queries, changes, and writing back.
// The file is never edited in place: a copy is read, and a written copy replaces it.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

class CIniFile {
public:
    CIniFile();
    virtual ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Loads a device path; the path already loaded is not read again.
    BOOL Load(LPCTSTR path);
    // Load for writing: a file that does not exist yet loads empty and keeps the path, so
    // that Save creates it. A file that exists but cannot be read still fails.
    BOOL LoadForWrite(LPCTSTR path);
    void Close();

    // Copies the value (or, when the key is missing or empty, the default) into the buffer as
    // wcsncpy does with maxLength; returns the value's length, or 0 for the default.
    int GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, int maxLength);
    // The value's leading decimal digits; the default when there are none.
    int GetInt(LPCTSTR section, LPCTSTR key, int defaultValue);
    // FALSE when no file is loaded.
    BOOL SetString(LPCTSTR section, LPCTSTR key, LPCTSTR value, BOOL save);
    void Save();

private:
    typedef std::map<std::wstring, std::wstring> KeyMap;

    void ParseLine(std::wstring line);

    std::map<std::wstring, std::unique_ptr<KeyMap>> m_sections;
    std::wstring m_strPath;
    FILE* m_fp;
    std::wstring m_strSection;
};
