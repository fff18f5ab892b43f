// The language text tables: stringbox.ini of the present language into the four tables, and
// the bounds-checked readers the pages take their texts through.
//
// stringbox.ini: a UTF-16LE text after the mark FF FE, otherwise 8-bit text in the locale's
// character set, or in the one named by the first line of \VornZN\languages\CodePage.txt
// (for example "CP936" for files taken from a panel). Sections "[p]" at the start of a line,
// entries "X_A_B=text" ending in CR LF, backslash-n for a line feed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <new>
#include <string>
#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "platform/Files.h"

namespace {

const wchar_t kStringBoxName[] = L"stringbox.ini";
const wchar_t kCodePageFile[] = L"\\VornZN\\languages\\CodePage.txt";

constexpr int FIRST_SECTION = 1;
constexpr int LAST_SECTION = 45;
// A section body may hold this many "[" that do not start a line.
constexpr int MAX_INLINE_BRACKETS = 20;

// Titles load for pages 0 to 44 and for page 53 (the wizard's last page), which an entry of an
// earlier section reaches by its page offset.
constexpr int DENSE_TITLE_PAGES = 45;
constexpr int LATE_TITLE_PAGE = 53;
static_assert(LATE_TITLE_PAGE < TITLE_TEXT_PAGES, "the title table holds page 53");
static_assert(LAST_SECTION < TEXT_PAGES, "the tables hold the last section");

const std::wstring::size_type npos = std::wstring::npos;

bool SectionSkipped(int section, int language)
{
    if (section == 27 || section == 40)
        return true;
    if (language == 0)
        return section >= 28 && section <= 35;
    return section >= 3 && section <= 7;
}

bool TitleEntryLoads(long long index)
{
    const long long page = index / TITLE_VARIANTS;
    return index >= 0 && (page < DENSE_TITLE_PAGES || page == LATE_TITLE_PAGE);
}

// ---- decoding

// The character set of 8-bit files: the setting, else the locale's (plain ASCII counts as
// UTF-8, the locale of a program that never chose one).
std::string LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0)
        return "UTF-8";
    return codeset;
}

std::string ConfiguredCharset()
{
    FILE* file = _wfopen(kCodePageFile, L"rb");
    if (!file)
        return std::string();
    char line[64] = {};
    const size_t read = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    std::string name(line, read);
    const size_t end = name.find_first_of("\r\n");
    if (end != std::string::npos)
        name.erase(end);
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = name.find_last_not_of(" \t");
    return name.substr(first, last - first + 1);
}

iconv_t OpenDecoder()
{
    const std::string configured = ConfiguredCharset();
    if (!configured.empty()) {
        const iconv_t decoder = iconv_open("WCHAR_T", configured.c_str());
        if (decoder != reinterpret_cast<iconv_t>(-1))
            return decoder;
        std::fprintf(stderr, "LoadStringBox: unknown character set \"%s\" in %s, the locale's is used\n",
                     configured.c_str(), WideToUtf8(kCodePageFile).c_str());
    }
    const std::string locale = LocaleCharset();
    iconv_t decoder = iconv_open("WCHAR_T", locale.c_str());
    if (decoder == reinterpret_cast<iconv_t>(-1))
        decoder = iconv_open("WCHAR_T", "UTF-8");
    return decoder;
}

// Bytes that do not form a character of the set become U+FFFD, one each.
std::wstring DecodeEightBit(const char* bytes, size_t count)
{
    std::wstring text;
    const iconv_t decoder = OpenDecoder();
    if (decoder == reinterpret_cast<iconv_t>(-1)) {
        for (size_t i = 0; i < count; ++i)
            text += static_cast<unsigned char>(bytes[i]) < 0x80 ? static_cast<wchar_t>(bytes[i]) : L'\xFFFD';
        return text;
    }
    // No character set makes more characters than bytes.
    std::wstring out(count + 1, L'\0');
    char* in = const_cast<char*>(bytes);
    size_t inLeft = count;
    char* outAt = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(wchar_t);
    const auto grow = [&] {
        const size_t used = out.size() * sizeof(wchar_t) - outLeft;
        out.resize(out.size() * 2);
        outAt = reinterpret_cast<char*>(out.data()) + used;
        outLeft = out.size() * sizeof(wchar_t) - used;
    };
    while (inLeft > 0) {
        if (iconv(decoder, &in, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // EILSEQ or a character cut off at the end: one replacement, one byte further.
        if (outLeft < sizeof(wchar_t))
            grow();
        const wchar_t replacement = L'\xFFFD';
        std::memcpy(outAt, &replacement, sizeof replacement);
        outAt += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(decoder);
    out.resize((out.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
    return out;
}

// buffer holds count bytes of the file and two zero bytes after them.
std::wstring DecodeStringBox(const unsigned char* buffer, size_t count)
{
    if (count >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFE) {
        std::u16string units;
        for (size_t i = 2; i + 1 < count + 2; i += 2) {
            const char16_t unit = static_cast<char16_t>(GetU16(buffer + i));
            if (unit == 0)
                break;
            units += unit;
        }
        return Utf16ToWide(units);
    }
    const size_t length = strnlen(reinterpret_cast<const char*>(buffer), count);
    return DecodeEightBit(reinterpret_cast<const char*>(buffer), length);
}

// ---- the entries

size_t FindIn(const std::wstring& text, wchar_t ch, size_t from, size_t end)
{
    if (from >= end)
        return npos;
    const wchar_t* begin = text.data();
    const wchar_t* found = std::char_traits<wchar_t>::find(begin + from, end - from, ch);
    return found ? static_cast<size_t>(found - begin) : npos;
}

// As the panel's _wtoi reads the text between two marks: spaces, a sign, digits; empty is 0.
long long ParseNumber(const std::wstring& text, size_t from, size_t end)
{
    size_t i = from;
    while (i < end && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < end && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    constexpr long long limit = 1000000000000LL;  // far beyond every table, no overflow below
    for (; i < end && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (value < limit)
            value = value * 10 + (text[i] - L'0');
    return negative ? -value : value;
}

CString EntryText(const std::wstring& text, size_t from, size_t end)
{
    std::wstring value;
    value.reserve(end - from);
    for (size_t i = from; i < end; ++i) {
        if (text[i] == L'\\' && i + 1 < end && text[i + 1] == L'n') {
            value += L'\n';
            ++i;
        } else {
            value += text[i];
        }
    }
    return CString(value);
}

// A text into its table where the index falls inside it.
template <size_t N>
void StoreInTable(CString (&table)[N], long long index, const CString& text)
{
    if (index >= 0 && index < static_cast<long long>(N))
        table[index] = text;
}

void StoreEntry(CMachineState& state, wchar_t letter, long long section, long long a, long long b, const CString& text)
{
    switch (letter) {
    case L'T': {
        const long long index = (section + a) * TITLE_VARIANTS + b;
        if (TitleEntryLoads(index))
            StoreInTable(state.PageTitleTexts, index, text);
        break;
    }
    case L'L':
        StoreInTable(state.PageLineTexts, (section * LINES_PER_PAGE + a) * LINE_VARIANTS + b, text);
        break;
    case L'K':
        StoreInTable(state.SoftKeyTexts, (section * KEYS_PER_PAGE + a) * KEY_VARIANTS + b, text);
        break;
    case L'V':
        StoreInTable(state.ItemValueTexts, (section * VALUES_PER_PAGE + a) * VALUE_VARIANTS + b, text);
        break;
    default:
        break;
    }
}

// The entry lines of one section body, text[begin, end); the first line that is not an entry
// ends the section.
void LoadSection(CMachineState& state, int section, const std::wstring& text, size_t begin, size_t end)
{
    const size_t headerEnd = FindIn(text, L'\n', begin, end);
    if (headerEnd == npos)
        return;
    size_t line = headerEnd + 1;
    while (line < end) {
        const wchar_t letter = text[line];
        const size_t first = FindIn(text, L'_', line + 1, end);
        const size_t second = first == npos ? npos : FindIn(text, L'_', first + 1, end);
        const size_t equals = second == npos ? npos : FindIn(text, L'=', second + 1, end);
        if (equals == npos)
            return;
        const size_t cr = FindIn(text, L'\r', line, end);
        if (cr == npos || cr < second || cr < equals)
            return;
        StoreEntry(state, letter, section, ParseNumber(text, first + 1, second), ParseNumber(text, second + 1, equals),
                   EntryText(text, equals + 1, cr));
        const size_t lf = FindIn(text, L'\n', cr + 1, end);
        if (lf == npos)
            return;
        line = lf + 1;
    }
}

const wchar_t* DistributeSections(CMachineState& state, const std::wstring& text)
{
    for (int s = FIRST_SECTION; s <= LAST_SECTION; ++s) {
        if (SectionSkipped(s, state.Language))
            continue;
        state.SectionNumberText = CString(std::to_wstring(s));
        const std::wstring header = L"[" + state.SectionNumberText.str() + L"]";
        const size_t at = text.find(header);
        if (at == npos)
            continue;
        const size_t body = at + header.size();
        size_t next = text.find(L'[', body);
        if (next == npos)
            return L"err_empty_group";
        int steps = 0;
        while (text[next - 1] != L'\n') {
            next = text.find(L'[', next + 1);
            if (next == npos)
                return L"err_empty_group";
            if (++steps > MAX_INLINE_BRACKETS)
                return L"bad_ini_format_0";
        }
        LoadSection(state, s, text, body, next);
    }
    return L"OK";
}

const CString& NoText()
{
    static const CString empty;
    return empty;
}

}  // namespace

CString CMachineState::LoadStringBox()
{
    StringBoxName = kStringBoxName;
    const CString path = LanguageFolder + StringBoxName;
    FILE* file = nullptr;
    for (int attempt = 0; attempt < 3 && !file; ++attempt)
        file = OpenWholeFile(path, L"rb");
    if (!file) {
        std::fprintf(stderr, "LoadStringBox: %s: %s\n", path.ToUtf8().c_str(), std::strerror(errno));
        return CString(L"err_open_file");
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    std::rewind(file);
    if (length <= 0) {
        std::fclose(file);
        return CString(L"err_empty_file");
    }
    const size_t count = static_cast<size_t>(length);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[count + 2]());
    if (!buffer) {
        std::fclose(file);
        return CString(L"err_apply_buff");
    }
    const size_t read = std::fread(buffer.get(), 1, count, file);
    std::fclose(file);
    if (read != count)
        std::fprintf(stderr, "LoadStringBox: %s: read %zu of %zu bytes\n", path.ToUtf8().c_str(), read, count);
    const std::wstring text = DecodeStringBox(buffer.get(), read);
    buffer.reset();
    return CString(DistributeSections(*this, text));
}

const CString& CMachineState::PageTitleText(int page, int variant) const
{
    if (page < 0 || page >= TITLE_TEXT_PAGES || variant < 0 || variant >= TITLE_VARIANTS)
        return NoText();
    return PageTitleTexts[page * TITLE_VARIANTS + variant];
}

const CString& CMachineState::PageLineText(int page, int line, int variant) const
{
    if (page < 0 || page >= TEXT_PAGES || line < 0 || line >= LINES_PER_PAGE || variant < 0 || variant >= LINE_VARIANTS)
        return NoText();
    return PageLineTexts[(page * LINES_PER_PAGE + line) * LINE_VARIANTS + variant];
}

const CString& CMachineState::SoftKeyText(int page, int key, int variant) const
{
    if (page < 0 || page >= TEXT_PAGES || key < 0 || key >= KEYS_PER_PAGE || variant < 0 || variant >= KEY_VARIANTS)
        return NoText();
    return SoftKeyTexts[(page * KEYS_PER_PAGE + key) * KEY_VARIANTS + variant];
}

const CString& CMachineState::ItemValueText(int page, int item, int variant) const
{
    if (page < 0 || page >= TEXT_PAGES || item < 0 || item >= VALUES_PER_PAGE || variant < 0 ||
        variant >= VALUE_VARIANTS)
        return NoText();
    return ItemValueTexts[(page * VALUES_PER_PAGE + item) * VALUE_VARIANTS + variant];
}
