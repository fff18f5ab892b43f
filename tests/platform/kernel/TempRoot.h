/*
 * Makes a temporary folder, sets it as the device root of the whole process and offers file
 * helpers that take paths relative to it. The destructor deletes the folder but leaves the root
 * setting as it is, so use one object at a time.
 */
#pragma once
// A fresh device root in a temporary folder for one test; removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "platform/Files.h"

class TempRoot {
public:
    TempRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kernel-root-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        char* made = mkdtemp(pattern.data());
        if (made)
            m_dir = made;
        SetDeviceRoot(m_dir);
        SetUsbDiskDir("");
    }
    ~TempRoot()
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(m_dir, ignored);
    }
    // A copy's destructor would delete the folder while the original still uses it.
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& dir() const { return m_dir; }
    std::string host(const std::string& relative) const { return m_dir + "/" + relative; }

    void write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::path path = host(relative);
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file on
        // return.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A missing file reads as "", just like an empty one; exists() tells them apart.
    std::string read(const std::string& relative) const
    {
        std::ifstream in(host(relative), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(host(relative)); }

private:
    std::string m_dir;
};
