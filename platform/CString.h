/*
 * Wraps one std::wstring, which holds the whole state, so copies are independent and storage frees
 * itself. The inline members turn a null pointer into empty text before it reaches the string,
 * which could not take it. Text comes in through implicit constructors and goes out through an
 * implicit pointer conversion, so literals, std::wstring and CString mix freely in calls.
 * Operators build new objects, while the compound assignments change the text in place.
 */
#pragma once
// The class library's text class: wide text with the operations the pages use.
#include <cstdarg>
#include <string>
#include "platform/WinTypes.h"

class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : m_text(text ? text : L"") {}
    // Takes exactly length characters, zeros included, so length must not be negative or pass the
    // buffer's end; with null text it is ignored.
    CString(const wchar_t* text, int length) : m_text(text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring()) {}
    CString(const std::wstring& text) : m_text(text) {}
    // A repeat of zero or less gives empty text: (L'-', 3) is "---", (L'-', -1) is "".
    CString(wchar_t ch, int repeat = 1) : m_text(static_cast<size_t>(repeat > 0 ? repeat : 0), ch) {}
    // Narrow text is taken as UTF-8.
    explicit CString(const char* text);

    // Counts wide characters, not bytes: "黑体" is 2 here but 6 bytes in UTF-8.
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Throws std::out_of_range for a negative index (the cast makes it huge) and for index ==
    // GetLength().
    wchar_t GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    void SetAt(int index, wchar_t ch) { m_text.at(static_cast<size_t>(index)) = ch; }
    wchar_t operator[](int index) const { return GetAt(index); }
    // The pointer goes stale once the text changes or the object dies, so don't keep one from a
    // temporary.
    operator const wchar_t*() const { return m_text.c_str(); }
    const wchar_t* GetString() const { return m_text.c_str(); }
    const std::wstring& str() const { return m_text; }
    std::string ToUtf8() const;

    CString& operator=(const wchar_t* text) { m_text = text ? text : L""; return *this; }
    CString& operator=(wchar_t ch) { m_text.assign(1, ch); return *this; }
    CString& operator+=(const CString& other) { m_text += other.m_text; return *this; }
    CString& operator+=(const wchar_t* text) { if (text) m_text += text; return *this; }
    CString& operator+=(wchar_t ch) { m_text += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.m_text + (b ? b : L"")); }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? a : L"") + b.m_text); }
    // Without this overload, adding a wchar_t would be ambiguous with pointer arithmetic on the
    // converted text.
    friend CString operator+(const CString& a, wchar_t b) { return CString(a.m_text + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Null equals empty text. The exact match also keeps comparison with a literal from being
    // ambiguous with comparing pointers.
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_text == (b ? b : L""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

    // Only the sign of the result has meaning; case counts.
    int Compare(const wchar_t* other) const { return m_text.compare(other ? other : L""); }
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Replace(wchar_t oldCh, wchar_t newCh);
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim() { TrimRight(); return TrimLeft(); }
    void MakeUpper();
    void MakeLower();
    int Delete(int index, int count = 1);
    int Insert(int index, wchar_t ch);

    // printf-style with wide formats (%d, %s takes a wide string, %02d, %x, %f ...).
    void Format(const wchar_t* format, ...);
    // The caller does va_start and va_end. Variadic arguments skip the pointer conversion, so pass
    // a CString for %s as GetString().
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormat(const wchar_t* format, ...);

private:
    // May hold embedded zeros, which GetLength counts but readers of the plain pointer stop at.
    std::wstring m_text;
};
