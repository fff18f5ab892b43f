// The registry as one UTF-8 text file, <root>/.registry, in the registry-export form:
//
//   [HKEY_LOCAL_MACHINE\Comm\EMACB1\Parms\TcpIp]
//   "IpAddress"="192.168.10.20"
//   "EnableDHCP"=dword:00000000
//   (an empty line)
//
// Values stay in the order they were first written. Every write rewrites the whole file through
// a temporary file and a rename, so a power cut never leaves it half written. Lines that are not
// understood are kept as they stand.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/kernel/HostIo.h"
#include "platform/kernel/RegularFile.h"
#include "platform/net/NetInternal.h"

namespace {
const char kRootName[] = "HKEY_LOCAL_MACHINE";

// The type tells which field counts: text for REG_SZ, number for REG_DWORD. A value without a name
// is written back from raw alone.
struct Value {
    std::string name;  // empty: a line kept as it stood
    DWORD type = REG_NONE;
    std::wstring text;
    DWORD number = 0;
    std::string raw;
};
// Lines that were not understood stand among the values, so they keep their place when the file is
// rewritten.
struct Key {
    std::string path;  // below HKEY_LOCAL_MACHINE, backslash-separated
    std::vector<Value> values;
};
// The image of the whole file. It is loaded for each call and never cached, so a change made to
// the file from outside is seen by the next call.
struct Hive {
    std::vector<std::string> leading;  // lines before the first key
    std::vector<Key> keys;
};

// The lock covers the handles and the write count, and also the file: callers hold it from loading
// to saving.
struct RegistryState {
    std::mutex lock;
    std::map<uintptr_t, std::string> open;  // handle value -> key path
    // Handle values go up by 4, 0x100 then 0x104, and are not given out again after a close, so a
    // stale handle is not mistaken for a newer key.
    uintptr_t next = 0x100;
    int writesUsed = 0;
};

RegistryState& State()
{
    static RegistryState* state = new RegistryState;
    return *state;
}

std::string RegistryPath() { return GetDeviceRoot() + "/.registry"; }

// Names match without regard to case, byte by byte. The cast keeps the bytes of UTF-8 text above
// 127 within what tolower accepts.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The counterpart of ReadQuoted: the text a\b is stored as a\\b and read back as a\b.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// A quoted text at line[pos] (pos on the opening quote); false when it does not close.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        // A backslash makes the next character plain text, so an escaped quote does not end the
        // value. On success pos is left just after the closing quote, where the caller looks for
        // the equals sign or the end of the line.
        if (c == '\\' && pos + 1 < line.size()) {
            out += line[++pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

// The name is set last. Every early return therefore gives a nameless value with the raw line,
// which lookups skip and FormatValue writes back unchanged.
Value ParseValue(const std::string& line)
{
    Value value;
    value.raw = line;
    size_t pos = 0;
    std::string name;
    if (!ReadQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=')
        return value;
    ++pos;
    if (pos < line.size() && line[pos] == '"') {
        std::string text;
        if (!ReadQuoted(line, pos, text) || pos != line.size())
            return value;
        value.type = REG_SZ;
        value.text = Utf8ToWide(text);
    } else if (line.compare(pos, 6, "dword:") == 0 && line.size() == pos + 14) {
        char* end = nullptr;
        const std::string digits = line.substr(pos + 6);
        const unsigned long number = std::strtoul(digits.c_str(), &end, 16);
        // The digit test refuses what strtoul alone would take, such as a leading space, a sign or
        // "0x".
        if (!end || *end != '\0' || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return value;
        value.type = REG_DWORD;
        value.number = static_cast<DWORD>(number);
    } else {
        return value;
    }
    value.name = name;
    return value;
}

std::string FormatValue(const Value& value)
{
    if (value.name.empty())
        return value.raw;
    if (value.type == REG_DWORD) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.number));
        return "\"" + Escape(value.name) + "\"=dword:" + digits;
    }
    return "\"" + Escape(value.name) + "\"=\"" + Escape(WideToUtf8(value.text)) + "\"";
}

// False when the file exists but cannot be read.
bool LoadHive(Hive& hive)
{
    // A missing file is an empty registry. Any other failure must be reported, or the next save
    // would replace a file that is there but could not be read.
    FILE* file = OpenBoundedStream(RegistryPath(), "rb", WHOLE_FILE_LIMIT);
    if (!file)
        return errno == ENOENT;
    std::string content;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    // A read that broke off must not pass for the whole file, because saving it would drop the
    // keys after that point.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        // The last line may lack its newline; it then ends with the content.
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string prefix = std::string("[") + kRootName + "\\";
        // With the 20-character prefix, "[HKEY_LOCAL_MACHINE\Comm]" has 25 characters and gives
        // the 4 between prefix and bracket, "Comm". A header of another form does not start a key;
        // it is kept as a plain line of the key before it, or among the leading lines.
        if (line.size() > prefix.size() && line.back() == ']' && line.compare(0, prefix.size(), prefix) == 0) {
            hive.keys.push_back(Key{line.substr(prefix.size(), line.size() - prefix.size() - 1), {}});
            continue;
        }
        if (hive.keys.empty())
            hive.leading.push_back(line);
        else
            hive.keys.back().values.push_back(ParseValue(line));
    }
    return true;
}

// valueWrite: a value write, which the tests' write budget counts.
bool SaveHive(const Hive& hive, bool valueWrite)
{
    // The caller must already hold the lock; it is not taken here, since the mutex is not
    // recursive.
    RegistryState& state = State();
    const int budget = CurrentNetworkTestAnswers().registryWritesLeft;
    // A negative budget means no limit. With 2, two value writes succeed and the third is refused
    // before anything reaches the disk.
    if (valueWrite && budget >= 0 && state.writesUsed >= budget) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    std::string content;
    for (const std::string& line : hive.leading)
        content += line + "\n";
    if (!hive.leading.empty())
        content += "\n";
    for (const Key& key : hive.keys) {
        content += std::string("[") + kRootName + "\\" + key.path + "]\n";
        for (const Value& value : key.values)
            content += FormatValue(value) + "\n";
        content += "\n";
    }
    const std::string target = RegistryPath();
    // In the same folder as the target, because a rename replaces a file in one step only within
    // one file system.
    const std::string temporary = target + ".tmp";
    const int fd = OpenRegularFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    const HostTransfer written = WriteWhole(fd, content.data(), content.size());
    // The data is forced to disk before the rename, so that after a power cut the name does not
    // stand for content that was never stored.
    bool ok = written.error == 0 && written.done == content.size() && ::fsync(fd) == 0;
    // close comes first in the expression, so the descriptor is released even when the write has
    // failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
        ok = false;
    // The registry file itself is still the old one here; only the temporary file is removed.
    if (!ok) {
        ::unlink(temporary.c_str());
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    // Counted after success only, so a failed write uses up none of the budget.
    if (valueWrite)
        ++state.writesUsed;
    return true;
}

// The pointer leads into hive.keys, so it is good only until a key is added.
Key* FindKey(Hive& hive, const std::string& path)
{
    for (Key& key : hive.keys)
        if (SameName(key.path, path))
            return &key;
    return nullptr;
}

// "Comm\EMACB1\Parms\TcpIp" with single backslashes, none at either end; false when empty.
bool CleanKeyPath(LPCTSTR subKey, std::string& path)
{
    if (!subKey)
        return false;
    std::string text = WideToUtf8(subKey);
    path.clear();
    for (char c : text) {
        // Slashes count as backslashes, and leading or doubled ones are dropped: "/Comm//EMACB1/"
        // becomes "Comm\EMACB1".
        if (c == '/')
            c = '\\';
        if (c == '\\' && (path.empty() || path.back() == '\\'))
            continue;
        // These would break the one-line "[...]" header that the path is written into.
        if (c == '[' || c == ']' || c == '\n' || c == '\r')
            return false;
        path += c;
    }
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return !path.empty();
}

HKEY MakeKeyHandle(RegistryState& state, const std::string& path)
{
    const uintptr_t value = state.next;
    state.next += 4;
    state.open.emplace(value, path);
    return reinterpret_cast<HKEY>(value);
}

// The handle is made last, after a new key has been saved, so a failure leaves result null and no
// handle open. Existing parent keys are not required; only the full path is looked up.
LONG OpenKey(HKEY root, LPCTSTR subKey, bool create, HKEY* result, DWORD* disposition)
{
    if (!result)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    std::string path;
    if (root != HKEY_LOCAL_MACHINE || !CleanKeyPath(subKey, path))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Hive hive;
    if (!LoadHive(hive))
        return static_cast<LONG>(ERROR_READ_FAULT);
    bool created = false;
    if (!FindKey(hive, path)) {
        if (!create)
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        hive.keys.push_back(Key{path, {}});
        // False, because creating a key does not count against the tests' write budget.
        if (!SaveHive(hive, false))
            return static_cast<LONG>(ERROR_WRITE_FAULT);
        created = true;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = MakeKeyHandle(state, path);
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Also the test of a handle: one never given out or already closed is not in the map.
bool KeyPathOf(RegistryState& state, HKEY key, std::string& path)
{
    auto it = state.open.find(reinterpret_cast<uintptr_t>(key));
    if (it == state.open.end())
        return false;
    path = it->second;
    return true;
}
}  // namespace

void ResetRegistryWriteCount()
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.writesUsed = 0;
}

LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD, LPTSTR, DWORD, DWORD, void*, HKEY* result, DWORD* disposition)
{
    return OpenKey(root, subKey, true, result, disposition);
}

LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD, DWORD, HKEY* result)
{
    return OpenKey(root, subKey, false, result, nullptr);
}

LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    Value value;
    value.type = type;
    if (name)
        value.name = WideToUtf8(name);
    // The name must fit on one line of the file, and an empty one would mark the value as a kept
    // line. All arguments are checked before the lock is taken or the file read.
    if (value.name.empty() || value.name.find_first_of("\r\n") != std::string::npos)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    if (type == REG_DWORD) {
        if (!data || size != sizeof(DWORD))
            return static_cast<LONG>(ERROR_INVALID_PARAMETER);
        std::memcpy(&value.number, data, sizeof(DWORD));
    } else if (type == REG_SZ) {
        if ((size % sizeof(wchar_t)) != 0 || (!data && size > 0))
            return static_cast<LONG>(ERROR_INVALID_PARAMETER);
        // The text ends at the first zero, or at the end of the data when there is none. With a
        // four-byte wchar_t, "ab" and its zero are 12 bytes, three characters, and length 2.
        std::vector<wchar_t> chars(size / sizeof(wchar_t));
        if (size > 0)
            std::memcpy(chars.data(), data, size);
        size_t length = 0;
        while (length < chars.size() && chars[length] != 0)
            ++length;
        value.text.assign(chars.data(), length);
        if (value.text.find_first_of(L"\r\n") != std::wstring::npos)
            return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    } else {
        return static_cast<LONG>(ERROR_NOT_SUPPORTED);
    }
    RegistryState& state = State();
    // Held from loading to saving; otherwise two writers could load the same file and the later
    // save would undo the earlier one.
    std::lock_guard<std::mutex> guard(state.lock);
    std::string path;
    if (!KeyPathOf(state, key, path))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    Hive hive;
    if (!LoadHive(hive))
        return static_cast<LONG>(ERROR_READ_FAULT);
    Key* target = FindKey(hive, path);
    // The handle holds only a path, so the key may have left the file since it was opened. A write
    // puts it back, whereas a query answers that it is not found.
    if (!target) {
        hive.keys.push_back(Key{path, {}});
        target = &hive.keys.back();
    }
    bool replaced = false;
    for (Value& old : target->values) {
        if (!old.name.empty() && SameName(old.name, value.name)) {
            // The spelling first written stays, and so does the place in the file; only the type
            // and data change.
            value.name = old.name;
            old = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        target->values.push_back(value);
    return SaveHive(hive, true) ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_WRITE_FAULT);
}

LONG RegQueryValueEx(HKEY key, LPCTSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    const std::string wanted = name ? WideToUtf8(name) : std::string();
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::string path;
    if (!KeyPathOf(state, key, path))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    Hive hive;
    if (!LoadHive(hive))
        return static_cast<LONG>(ERROR_READ_FAULT);
    Key* found = FindKey(hive, path);
    if (!found)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    for (const Value& value : found->values) {
        // Kept lines are skipped, so a null name, which becomes an empty one, finds nothing.
        if (value.name.empty() || !SameName(value.name, wanted))
            continue;
        std::vector<BYTE> bytes;
        if (value.type == REG_DWORD) {
            bytes.resize(sizeof(DWORD));
            std::memcpy(bytes.data(), &value.number, sizeof(DWORD));
        } else {
            // The closing zero belongs to the size reported, so "ab" needs three characters' worth
            // of bytes.
            bytes.resize((value.text.size() + 1) * sizeof(wchar_t));
            std::memcpy(bytes.data(), value.text.c_str(), bytes.size());
        }
        // Given before the size is looked at, so the caller learns the type even when its buffer
        // is too small.
        if (type)
            *type = value.type;
        if (!size)
            return data ? static_cast<LONG>(ERROR_INVALID_PARAMETER) : static_cast<LONG>(ERROR_SUCCESS);
        // size is both input and output: the caller's room must be saved before the needed size
        // replaces it.
        const DWORD room = *size;
        *size = static_cast<DWORD>(bytes.size());
        if (!data)
            return static_cast<LONG>(ERROR_SUCCESS);
        // Nothing is copied in part; size already tells how much to provide for the next try.
        if (room < bytes.size())
            return static_cast<LONG>(ERROR_MORE_DATA);
        std::memcpy(data, bytes.data(), bytes.size());
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegCloseKey(HKEY key)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Nothing needs to be flushed, since each write is in the file before it returns. A second
    // close of the same handle finds no entry and is refused.
    return state.open.erase(reinterpret_cast<uintptr_t>(key)) == 1 ? static_cast<LONG>(ERROR_SUCCESS)
                                                                   : static_cast<LONG>(ERROR_INVALID_HANDLE);
}
