// The boom motion log's folder routines: the start-up purge and size budget, the folder tree
// removal and the tree copy of the export.
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <deque>
#include <set>
#include <utility>
#include "operation/BoomMotionLog.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace {

struct FolderEntry {
    CString name;
    bool folder;
};

// The entries of a folder; false when it cannot be listed (an empty folder lists fine).
bool ListFolder(const CString& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(folder + L"\\*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const CString name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFile(find, &data));
    FindClose(find);
    return true;
}

// An eight-digit name that is a real date, as YYYYMMDD; 0 for anything else.
DWORD DayNumberOf(const CString& name)
{
    if (name.GetLength() != 8)
        return 0;
    DWORD number = 0;
    for (int i = 0; i < 8; ++i) {
        const wchar_t c = name[i];
        if (c < L'0' || c > L'9')
            return 0;
        number = number * 10 + static_cast<DWORD>(c - L'0');
    }
    const BoomLogDay day = BoomLogDay::FromNumber(number);
    return IsCalendarDateTime(day.year, day.month, day.day, 0, 0, 0) ? number : 0;
}

CString DayFolderOf(DWORD number)
{
    const BoomLogDay day = BoomLogDay::FromNumber(number);
    return CBoomLogDb::DayFolder(day.year, day.month, day.day);
}

bool OpensForReadWrite(const CString& path)
{
    HANDLE file = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

DWORD FileSizeOf(const CString& path)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size == 0xFFFFFFFFu ? 0 : size;
}
}  // namespace

std::vector<DWORD> ListLogDays()
{
    std::vector<DWORD> days;
    std::vector<FolderEntry> entries;
    ListFolder(kBoomLogFolder, entries);
    for (const FolderEntry& entry : entries)
        if (entry.folder)
            if (DWORD number = DayNumberOf(entry.name))
                days.push_back(number);
    std::sort(days.begin(), days.end());
    return days;
}

BOOL EnsureLogFolder()
{
    // Names are exact here: a folder of the same name in another case is not the log.
    const CString parent = L"\\VornKW";
    if (GetFileAttributes(parent) == INVALID_FILE_ATTRIBUTES)
        CreateDirectory(parent, nullptr);
    const DWORD attributes = GetFileAttributes(kBoomLogFolder);
    if (attributes == FILE_ATTRIBUTE_DIRECTORY)
        return TRUE;
    if (attributes != INVALID_FILE_ATTRIBUTES && !DeleteFile(kBoomLogFolder))
        std::fprintf(stderr, "boom motion log: the file in place of the log folder cannot be removed\n");
    if (!CreateDirectory(kBoomLogFolder, nullptr)) {
        std::fprintf(stderr, "boom motion log: the log folder cannot be made\n");
        return FALSE;
    }
    return TRUE;
}

void DeleteFolderTree(const CString& path)
{
    if (path.IsEmpty())
        return;
    // Post-order: each folder is listed once, its files removed and its subfolders visited, and
    // it is removed when it comes up again after them. A folder that cannot go is reported and
    // left; its parent then fails too, and so on up, but nothing is visited twice.
    struct Visit {
        CString folder;
        bool listed;
    };
    std::vector<Visit> stack{{path, false}};
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.listed) {
            if (!RemoveDirectory(top.folder))
                std::fprintf(stderr, "boom motion log: the folder %s cannot be removed\n", top.folder.ToUtf8().c_str());
            stack.pop_back();
            continue;
        }
        top.listed = true;
        const CString folder = top.folder;
        std::vector<FolderEntry> entries;
        if (!ListFolder(folder, entries))
            std::fprintf(stderr, "boom motion log: the folder %s cannot be listed\n", folder.ToUtf8().c_str());
        for (const FolderEntry& entry : entries) {
            const CString full = folder + L"\\" + entry.name;
            if (entry.folder)
                stack.push_back({full, false});  // invalidates top; not used after this
            else if (!DeleteFile(full))
                std::fprintf(stderr, "boom motion log: the file %s cannot be removed\n", full.ToUtf8().c_str());
        }
    }
}

BOOL CopyFolderTree(const CString& destination, const CString& source)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return FALSE;
    // A folder left by an earlier export is fine; anything else in its place (a file, or a link
    // on the USB disk, which the platform never follows) stops the copy.
    auto makeFolder = [](const CString& folder) {
        if (CreateDirectory(folder, nullptr) ||
            (GetLastError() == ERROR_ALREADY_EXISTS && GetFileAttributes(folder) == FILE_ATTRIBUTE_DIRECTORY))
            return true;
        std::fprintf(stderr, "boom motion log: the folder %s cannot be made for the copy\n", folder.ToUtf8().c_str());
        return false;
    };
    if (!makeFolder(destination))
        return FALSE;
    std::deque<std::pair<CString, CString>> pairs{{source, destination}};
    std::vector<FolderEntry> entries;
    while (!pairs.empty()) {
        const auto [from, to] = pairs.front();
        pairs.pop_front();
        if (!ListFolder(from, entries))
            continue;  // a folder that cannot be listed is skipped
        for (const FolderEntry& entry : entries) {
            const CString sourcePath = from + L"\\" + entry.name;
            const CString targetPath = to + L"\\" + entry.name;
            if (entry.folder) {
                if (!makeFolder(targetPath))
                    return FALSE;
                pairs.emplace_back(sourcePath, targetPath);
            } else if (!CopyFile(sourcePath, targetPath, FALSE)) {
                std::fprintf(stderr, "boom motion log: %s cannot be copied to %s\n", sourcePath.ToUtf8().c_str(),
                             targetPath.ToUtf8().c_str());
                return FALSE;
            }
        }
    }
    return TRUE;
}

void PurgeOldFormatLogs()
{
    const std::vector<DWORD> days = ListLogDays();
    for (auto day = days.rbegin(); day != days.rend(); ++day) {
        const CString folder = DayFolderOf(*day);
        if (OpensForReadWrite(folder + L"\\BoomMotion.db") || OpensForReadWrite(folder + L"\\BoomMotion_V1.db")) {
            std::fprintf(stderr, "boom motion log: a log of an older format was found; the whole log is removed\n");
            DeleteFolderTree(kBoomLogFolder);
            return;
        }
    }
}

void ApplyLogSizeBudget()
{
    const std::vector<DWORD> days = ListLogDays();
    DWORD total = 0;
    for (auto day = days.rbegin(); day != days.rend(); ++day) {
        const CString folder = DayFolderOf(*day);
        const CString database = folder + L"\\" + kBoomLogDbName;
        const DWORD size = FileSizeOf(database);
        if (total < BOOMLOG_SIZE_BUDGET) {
            total += size;
        } else {
            DeleteFile(database);
            RemoveDirectory(folder);  // only when nothing else is in it
        }
    }
}
