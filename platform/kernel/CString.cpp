/*
 * Implements a wide string with the panel's calls on top of std::wstring, converting to and from
 * UTF-8 at its edges. Positions and counts from callers are mostly forced into range by Clamp
 * instead of being refused, so slicing and editing calls do not throw for a bad index. Formatting
 * runs in two steps: the panel's format is rewritten for glibc, and then vswprintf is tried with
 * growing buffers. The result is built apart from m_text and stored or appended at the end.
 */
#include "platform/CString.h"
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>
#include "platform/Files.h"

namespace {
// The panel's wide printf reads %s and %c as wide; glibc's reads them as narrow. The format is
// rewritten so %s, %c become %ls, %lc; %S, %hs (narrow on the panel) become %s; I64 becomes ll.
std::wstring PanelFormatToHost(const wchar_t* format)
{
    // Each conversion is copied in printf's own order: flags, width and precision, length, letter.
    // Only the last two are changed: "%5s" becomes "%5ls", "%hs" becomes "%s" and "%I64d" becomes
    // "%lld".
    std::wstring out;
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        while (*p && std::wcschr(L"-+ #0", *p))
            out += *p++;
        while (*p && (std::iswdigit(static_cast<wint_t>(*p)) || *p == L'*' || *p == L'.'))
            out += *p++;
        std::wstring length;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            length = L"ll";
            p += 3;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            // I32 is dropped, as a plain int conversion already has 32 bits.
            p += 3;
        } else {
            while (*p && std::wcschr(L"hlLqjztw", *p))
                length += *p++;
        }
        const wchar_t conversion = *p;
        // The format ends in the middle of a conversion; stopping here keeps p from moving past
        // the terminating zero.
        if (conversion == L'\0') {
            out += length;
            break;
        }
        ++p;
        if (conversion == L's' || conversion == L'c') {
            if (length == L"h")
                out += conversion;  // narrow
            else
                out += std::wstring(L"l") + conversion;
        } else if (conversion == L'S' || conversion == L'C') {
            out += conversion == L'S' ? L's' : L'c';  // narrow on the panel
        } else {
            // The w length of the panel is left out; the others pass through unchanged.
            for (wchar_t c : length)
                if (c != L'w')
                    out += c;
            out += conversion;
        }
    }
    return out;
}

std::wstring FormatText(const wchar_t* format, va_list args)
{
    if (!format)
        return std::wstring();
    const std::wstring hostFormat = PanelFormatToHost(format);
    // Tries 256 characters, then four times as many each round, up to 1048576. A format that still
    // fails is reported and gives an empty text.
    std::vector<wchar_t> buffer(256);
    // vswprintf gives -1 both for a short buffer and for a bad argument; the limit ends the search.
    while (buffer.size() <= (1u << 20)) {
        va_list copy;
        // vswprintf uses up its va_list, so each round needs a fresh copy.
        va_copy(copy, args);
        int n = std::vswprintf(buffer.data(), buffer.size(), hostFormat.c_str(), copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size())
            return std::wstring(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 4);
    }
    std::fprintf(stderr, "CString::Format: cannot format \"%s\"\n", WideToUtf8(format).c_str());
    return std::wstring();
}

// Forces value into 0 to limit: with a limit of 4, -3 gives 0 and 10 gives 4.
size_t Clamp(int value, size_t limit)
{
    if (value < 0)
        return 0;
    return static_cast<size_t>(value) > limit ? limit : static_cast<size_t>(value);
}
}  // namespace

CString::CString(const char* text) : m_text(text ? Utf8ToWide(text) : std::wstring()) {}

std::string CString::ToUtf8() const { return WideToUtf8(m_text); }

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0)
        start = 0;
    if (static_cast<size_t>(start) >= m_text.size())
        return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* sub, int start) const
{
    if (!sub)
        return -1;
    if (start < 0)
        start = 0;
    // Unlike the search for one character, a start equal to the length is let through, so an empty
    // sub is found there.
    if (static_cast<size_t>(start) > m_text.size())
        return -1;
    size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    const size_t from = Clamp(first, m_text.size());
    // Limited by what is left after from: Mid(3, 10) of "ABCDE" starts at 3 and takes 2
    // characters, "DE".
    const size_t length = Clamp(count, m_text.size() - from);
    return CString(m_text.substr(from, length));
}

CString CString::Left(int count) const { return CString(m_text.substr(0, Clamp(count, m_text.size()))); }

CString CString::Right(int count) const
{
    const size_t length = Clamp(count, m_text.size());
    return CString(m_text.substr(m_text.size() - length));
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty search text would match at every position, so it replaces nothing.
    if (!oldText || !*oldText)
        return 0;
    const std::wstring from(oldText);
    const std::wstring to(newText ? newText : L"");
    int count = 0;
    size_t at = 0;
    while ((at = m_text.find(from, at)) != std::wstring::npos) {
        m_text.replace(at, from.size(), to);
        // Steps over the inserted text, so it is not searched again. Replacing "a" by "aa" in
        // "aba" gives "aabaa" and a count of 2, where searching again would never end.
        at += to.size();
        ++count;
    }
    return count;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int count = 0;
    for (wchar_t& c : m_text) {
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    }
    return count;
}

CString& CString::TrimLeft()
{
    size_t first = 0;
    while (first < m_text.size() && std::iswspace(static_cast<wint_t>(m_text[first])))
        ++first;
    m_text.erase(0, first);
    return *this;
}

CString& CString::TrimRight()
{
    size_t end = m_text.size();
    while (end > 0 && std::iswspace(static_cast<wint_t>(m_text[end - 1])))
        --end;
    m_text.erase(end);
    return *this;
}

void CString::MakeUpper()
{
    for (wchar_t& c : m_text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

void CString::MakeLower()
{
    for (wchar_t& c : m_text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

int CString::Delete(int index, int count)
{
    // A negative index deletes from the start, and one past the end deletes nothing.
    const size_t from = Clamp(index, m_text.size());
    m_text.erase(from, Clamp(count, m_text.size() - from));
    return GetLength();
}

int CString::Insert(int index, wchar_t ch)
{
    // An index past the end appends the character.
    m_text.insert(Clamp(index, m_text.size()), 1, ch);
    return GetLength();
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// The old text is replaced only after formatting, so an argument may point into this same string.
// A format that fails leaves the string empty.
void CString::FormatV(const wchar_t* format, va_list args) { m_text = FormatText(format, args); }

void CString::AppendFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    m_text += FormatText(format, args);
    va_end(args);
}
