/*
 * Gives the window tests a message loop with a time limit, windows that keep a record of what
 * happens to them, and a small JSON parser. A test pumps messages, the message maps route them to
 * the handlers, and these raise a paint counter or append to an event list that the test then
 * inspects. The loop helpers work in short slices, so a condition is tested again and again while
 * messages flow. The parser is separate: a recursive reader moves one position through the text
 * and throws on bad input, and the entry function turns that into a false result with the
 * position.
 */
#include "tests/platform/wnd/WndTestSupport.h"
#include <cstdlib>
#include <stdexcept>

// The condition is tested before the clock, so one that already holds returns true without
// pumping, and one that comes true during the last slice still counts.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        PumpMessages(5);
    }
    return true;
}

void PumpFor(int ms) { PumpMessages(static_cast<DWORD>(ms)); }

// Converts from the screen's own pixel format, so that tests can compare with RGB() values.
COLORREF ScreenPixel(int x, int y) { return PixelToColor(GetScreen().at(x, y)); }

BEGIN_MESSAGE_MAP(CSolidWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CSolidWnd::OnPaint()
{
    // CPaintDC marks the window as valid; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_color);
    ++m_paints;
}

// Naming CSolidWnd as the base passes unlisted messages on, so a recording window still paints
// itself.
BEGIN_MESSAGE_MAP(CRecordingWnd, CSolidWnd)
ON_WM_TIMER()
ON_WM_ACTIVATE()
ON_MESSAGE(WM_TEST_KEY, &CRecordingWnd::OnKey)
END_MESSAGE_MAP()

int CRecordingWnd::CountOf(char kind, WPARAM value) const
{
    int n = 0;
    for (const Event& e : m_events)
        n += (e.kind == kind && e.value == value) ? 1 : 0;
    return n;
}

void CRecordingWnd::OnTimer(UINT_PTR id)
{
    // Recorded before the hook runs, so a hook that blocks or counts ticks finds its own tick in
    // the list, stamped with the time it arrived.
    m_events.push_back({'T', id, std::chrono::steady_clock::now()});
    // Calling an empty std::function would throw.
    if (m_onTimer)
        m_onTimer(*this, id);
    CSolidWnd::OnTimer(id);
}

LRESULT CRecordingWnd::OnKey(WPARAM wParam, LPARAM)
{
    m_events.push_back({'K', wParam, std::chrono::steady_clock::now()});
    return 0;
}

void CRecordingWnd::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CSolidWnd::OnActivate(state, other, minimized);
    m_events.push_back({'A', state, std::chrono::steady_clock::now()});
}

// ---------------------------------------------------------------- JSON
namespace {
// A cursor over a text it only refers to, so the text must outlive the reader. Each parsing method
// leaves i just past what it consumed, and after an error i shows where reading stopped.
struct Reader {
    const std::string& s;
    size_t i = 0;
    void Skip()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r'))
            ++i;
    }
    // Never returns, in spite of its type: the callers rely on the throw to keep the code after a
    // failed check from running.
    bool Fail() { throw std::runtime_error("json"); }
    void Expect(char c)
    {
        Skip();
        if (i >= s.size() || s[i] != c)
            Fail();
        ++i;
    }
    // Writes one, two or three bytes by range; four hex digits reach 0xFFFF at most, which still
    // fits in three. For example 0x4E2D becomes E4 B8 AD.
    static void PutUtf8(std::string& out, unsigned c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::string String()
    {
        Expect('"');
        std::string out;
        while (i < s.size() && s[i] != '"') {
            // The cast matters where char is signed: bytes of UTF-8 text above 0x7F would be
            // negative and be taken for control characters below.
            unsigned char c = static_cast<unsigned char>(s[i++]);
            if (c < 0x20)
                Fail();
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i >= s.size())
                Fail();
            char e = s[i++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (i + 4 > s.size())
                    Fail();
                PutUtf8(out, static_cast<unsigned>(std::strtoul(s.substr(i, 4).c_str(), nullptr, 16)));
                i += 4;
                break;
            }
            default: Fail();
            }
        }
        // The loop also ends when the text runs out; this check tells that case from a proper
        // closing quote.
        Expect('"');
        return out;
    }
    JsonValue Value()
    {
        Skip();
        JsonValue v;
        if (i >= s.size())
            Fail();
        char c = s[i];
        if (c == '{') {
            v.kind = JsonValue::Object;
            ++i;
            Skip();
            // The empty object is handled apart because the loop insists on a member. For the same
            // reason {"a":1,} is rejected: after the comma a new key must follow.
            if (i < s.size() && s[i] == '}') {
                ++i;
                return v;
            }
            for (;;) {
                std::string key = String();
                Expect(':');
                // Members keep their order, and duplicate keys are all stored; a lookup returns
                // the first.
                v.members.emplace_back(key, Value());
                Skip();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                Expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Array;
            ++i;
            Skip();
            if (i < s.size() && s[i] == ']') {
                ++i;
                return v;
            }
            for (;;) {
                v.items.push_back(Value());
                Skip();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                Expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::String;
            v.text = String();
            return v;
        }
        // compare() takes at most what is left of the text, so a cut-off word such as "tru" just
        // fails to match.
        if (s.compare(i, 4, "true") == 0 || s.compare(i, 5, "false") == 0) {
            v.kind = JsonValue::Bool;
            v.number = s[i] == 't' ? 1 : 0;
            i += s[i] == 't' ? 4 : 5;
            return v;
        }
        // The kind needs no setting, since a new JsonValue is already Null.
        if (s.compare(i, 4, "null") == 0) {
            i += 4;
            return v;
        }
        char* end = nullptr;
        v.number = std::strtod(s.c_str() + i, &end);
        // strtod leaves end at the start when it finds no number, which also catches any stray
        // character, such as the ] in [1,].
        if (end == s.c_str() + i)
            Fail();
        v.kind = JsonValue::Number;
        i = static_cast<size_t>(end - s.c_str());
        return v;
    }
};
}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    // Static, so that the returned reference stays valid. A missing key gives a Null value whose
    // own lookups give Null again, so chained lookups need no checks in between.
    static const JsonValue none;
    for (const auto& m : members) {
        if (m.first == key)
            return m.second;
    }
    return none;
}

bool ParseJson(const std::string& text, JsonValue& out, size_t* errorAt)
{
    Reader r{text};
    try {
        out = r.Value();
        r.Skip();
        // Only white space may follow the value: for "{} x" the reported position is 3. In this
        // case out has already been assigned, although the result is false.
        if (r.i != text.size())
            throw std::runtime_error("trailing");
        return true;
    } catch (const std::exception&) {
        if (errorAt)
            *errorAt = r.i;
        return false;
    }
}
