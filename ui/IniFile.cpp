/*
 * Keeps an INI file as a map of sections, each with its own map of keys, and answers queries from
 * memory. Load copies the file, feeds the copy line by line to ParseLine and deletes it; Save
 * writes all sections to a temporary file and copies that over the original. m_strPath marks a
 * loaded file: it is set only after a complete read, or for a file yet to be created, and
 * SetString and Save change nothing while it is empty. Unsaved changes are lost on Close, which
 * the destructor and a Load of another path also call.
 */
#include "ui/IniFile.h"

#include <climits>
#include <cwchar>

#include "platform/Files.h"

namespace {

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

bool IsLineEndJunk(wchar_t ch)
{
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n' || ch == L'\x1D90';
}

// The name beside a file: the prefix goes in front of its last path element.
std::wstring BesideName(const std::wstring& path, const wchar_t* prefix)
{
    // With prefix ~ the path \dir\a.ini becomes \dir\~a.ini, in the same directory; a path without
    // a separator gets the prefix at its start.
    const size_t separator = path.find_last_of(L"\\/");
    const size_t at = separator == std::wstring::npos ? 0 : separator + 1;
    return path.substr(0, at) + prefix + path.substr(at);
}

// wcsncpy: at most maxLength characters, the rest of maxLength zero-filled, no terminator
// when the text fills it.
void CopyPadded(const std::wstring& text, LPTSTR buffer, int maxLength)
{
    // A null buffer is allowed, so GetString can be asked for a length alone.
    if (!buffer || maxLength <= 0)
        return;
    const size_t length = static_cast<size_t>(maxLength);
    for (size_t i = 0; i < length; ++i)
        buffer[i] = i < text.size() ? text[i] : L'\0';
}

std::wstring Text(LPCTSTR text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace

CIniFile::CIniFile() : m_fp(nullptr) {}

CIniFile::~CIniFile() { Close(); }

void CIniFile::Close()
{
    if (m_fp) {
        std::fclose(m_fp);
        m_fp = nullptr;
    }
    m_strPath.clear();
    m_strSection.clear();
    m_sections.clear();
}

BOOL CIniFile::Load(LPCTSTR path)
{
    const std::wstring file = Text(path);
    if (file.empty()) {
        Close();
        return FALSE;
    }
    if (file == m_strPath)
        return TRUE;
    Close();

    const std::wstring copy = BesideName(file, L"~");
    // Close has already run, so a failure here leaves the object empty and no longer holding the
    // previous file.
    if (!IsWholeReadableFile(file.c_str()) || !CopyFile(file.c_str(), copy.c_str(), FALSE))
        return FALSE;
    m_fp = OpenWholeFile(copy.c_str(), L"r");
    if (!m_fp) {
        DeleteFile(copy.c_str());
        return FALSE;
    }

    // A line longer than the buffer arrives in pieces; each piece counts as a line.
    wchar_t line[1024];
    bool firstLine = true;
    while (std::fgetws(line, 1023, m_fp)) {
        // A byte-order mark that an editor put in front of the first header is not text.
        const wchar_t* text = line;
        if (firstLine && text[0] == 0xFEFF)
            ++text;
        firstLine = false;
        ParseLine(text);
    }
    // The error flag has to be read before fclose ends the stream.
    const bool readFailed = std::ferror(m_fp) != 0;
    std::fclose(m_fp);
    m_fp = nullptr;
    DeleteFile(copy.c_str());

    if (readFailed) {
        // Half a file would be written back as the whole one; keep none of it.
        std::fprintf(stderr, "IniFile: %s cannot be read as text; not loaded\n", WideToUtf8(file).c_str());
        Close();
        return FALSE;
    }
    m_strPath = file;
    return TRUE;
}

BOOL CIniFile::LoadForWrite(LPCTSTR path)
{
    const std::wstring file = Text(path);
    if (!file.empty() && GetFileAttributes(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Close();
        m_strPath = file;
        return TRUE;
    }
    return Load(path);
}

void CIniFile::ParseLine(std::wstring line)
{
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    line.erase(0, first);
    // One character is kept, so a line holding just its line end still has size 1 and is dropped
    // by the next test.
    while (line.size() > 1 && IsLineEndJunk(line.back()))
        line.pop_back();
    if (line.size() < 2)
        return;

    if (line[0] == L'[') {
        // In [ab] the bracket closes at 3 and the name is the 2 characters from 1; [] closes at 1
        // and counts as malformed.
        const size_t close = line.find(L']');
        if (close == std::wstring::npos || close < 2) {
            // A malformed header: key lines are ignored until the next good one.
            m_strSection.clear();
            return;
        }
        m_strSection = line.substr(1, close - 1);
        // A section that appears twice continues in the same map. While m_strSection is not empty
        // its map exists, which the key lines below rely on.
        std::unique_ptr<KeyMap>& keys = m_sections[m_strSection];
        if (!keys)
            keys = std::make_unique<KeyMap>();
        return;
    }
    // A key line with an opening bracket anywhere in it is dropped, even when the bracket belongs
    // to the value.
    if (line.find(L'[') != std::wstring::npos)
        return;

    // The first equals sign splits the line: "rate = 50" gives key rate and value 50, and "a=b=c"
    // gives key a and value b=c.
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos || equals == 0 || m_strSection.empty())
        return;
    std::wstring key = line.substr(0, equals);
    while (!key.empty() && IsBlank(key.back()))
        key.pop_back();
    if (key.empty())
        return;
    size_t valueStart = equals + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart]))
        ++valueStart;
    // The first occurrence of a key wins.
    m_sections[m_strSection]->emplace(key, line.substr(valueStart));
}

int CIniFile::GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, int maxLength)
{
    const auto found = m_sections.find(Text(section));
    if (found != m_sections.end()) {
        const auto value = found->second->find(Text(key));
        if (value != found->second->end() && !value->second.empty()) {
            // The returned length is that of the stored value, not of the copied part: hello with
            // maxLength 3 copies hel and returns 5.
            CopyPadded(value->second, buffer, maxLength);
            return static_cast<int>(value->second.size());
        }
    }
    CopyPadded(Text(defaultValue), buffer, maxLength);
    return 0;
}

int CIniFile::GetInt(LPCTSTR section, LPCTSTR key, int defaultValue)
{
    wchar_t text[64] = {};
    // At most 63 of the 64 characters are filled, so the last one stays zero and ends the digit
    // loop.
    if (GetString(section, key, L"", text, 63) == 0)
        return defaultValue;
    // "120ms" reads as 120, while "-5" and "abc" give the default.
    if (text[0] < L'0' || text[0] > L'9')
        return defaultValue;
    long long value = 0;
    for (const wchar_t* p = text; *p >= L'0' && *p <= L'9'; ++p) {
        // The wider type holds one digit beyond INT_MAX, so the test below sees the excess before
        // anything overflows: 3000000000 returns INT_MAX.
        value = value * 10 + (*p - L'0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

BOOL CIniFile::SetString(LPCTSTR section, LPCTSTR key, LPCTSTR value, BOOL save)
{
    if (m_strPath.empty())
        return FALSE;
    // A section not known yet is added. An existing value is replaced, whereas a load keeps the
    // first one. The result speaks only for the change in memory, since Save returns nothing.
    std::unique_ptr<KeyMap>& keys = m_sections[Text(section)];
    if (!keys)
        keys = std::make_unique<KeyMap>();
    (*keys)[Text(key)] = Text(value);
    if (save)
        Save();
    return TRUE;
}

void CIniFile::Save()
{
    if (m_strPath.empty())
        return;
    // Only the maps are written, in std::map's sorted order, so lines that ParseLine skipped do
    // not come back and the file's own order is not kept.
    std::wstring text;
    for (const auto& [section, keys] : m_sections) {
        text += L"[" + section + L"]\r\n";
        for (const auto& [key, value] : *keys)
            text += key + L" = " + value + L"\r\n";
        text += L"\r\n";
    }

    const std::wstring temporary = BesideName(m_strPath, L"~~");
    FILE* fp = _wfopen(temporary.c_str(), L"w");
    if (!fp) {
        std::fprintf(stderr, "IniFile: cannot create %s; %s not saved\n", WideToUtf8(temporary).c_str(),
                     WideToUtf8(m_strPath).c_str());
        return;
    }
    bool written = std::fputws(text.c_str(), fp) >= 0;
    // The call stands left of the && so that an earlier failure cannot skip it; otherwise the
    // stream could stay open after a failed write.
    written = std::fflush(fp) == 0 && written;
    written = std::fclose(fp) == 0 && written;
    // Only a whole copy replaces the file.
    if (!written) {
        std::fprintf(stderr, "IniFile: writing %s failed; %s keeps its old contents\n",
                     WideToUtf8(temporary).c_str(), WideToUtf8(m_strPath).c_str());
    } else if (!CopyFile(temporary.c_str(), m_strPath.c_str(), FALSE)) {
        std::fprintf(stderr, "IniFile: copying %s over %s failed\n", WideToUtf8(temporary).c_str(),
                     WideToUtf8(m_strPath).c_str());
    }
    // The temporary file goes whether or not the copy succeeded.
    DeleteFile(temporary.c_str());
}
