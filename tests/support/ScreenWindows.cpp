/*
 * Picks window records out of the bench's JSON answer by searching for known keys instead of
 * parsing the whole grammar. ParseScreen moves one offset forward through the text, so class, rect
 * and text must follow the id in that order; FindKey gives where a value starts and ReadString
 * decodes it. If one of these three is missing or malformed, the windows already read are dropped
 * too.
 */
#include "tests/support/ScreenWindows.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

void AppendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The JSON string starting at the quote at, unescaped; at is left after its closing quote.
bool ReadString(const std::string& s, size_t& at, std::string& out)
{
    if (at >= s.size() || s[at] != '"')
        return false;
    out.clear();
    for (++at; at < s.size(); ++at) {
        const char c = s[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= s.size())
            return false;
        switch (s[at]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u':
            if (at + 4 >= s.size())
                return false;
            AppendUtf8(out, static_cast<unsigned>(std::strtoul(s.substr(at + 1, 4).c_str(), nullptr, 16)));
            // Stops on the last hex digit, since the loop's own ++at steps past it.
            at += 4;
            break;
        default: out += s[at]; break;
        }
    }
    // The text ran out before a closing quote; out may hold a partial string.
    return false;
}

// The value of "name": in the object that starts at begin and ends before end.
size_t FindKey(const std::string& s, const std::string& name, size_t begin, size_t end)
{
    // The 3 added to the name's length covers its two quotes and the colon, so the value of "rect"
    // starts 7 after the match. A match at or past end belongs to a later window.
    const size_t at = s.find("\"" + name + "\":", begin);
    return at == std::string::npos || at >= end ? std::string::npos : at + name.size() + 3;
}

}  // namespace

std::vector<ScreenWindowInfo> ParseScreen(const std::string& answer)
{
    std::vector<ScreenWindowInfo> windows;
    size_t at = answer.find("{\"id\":");
    while (at != std::string::npos) {
        ScreenWindowInfo w;
        w.id = std::atoi(answer.c_str() + at + 6);
        size_t p = FindKey(answer, "class", at, answer.size());
        if (p == std::string::npos || !ReadString(answer, p, w.cls))
            return {};
        p = FindKey(answer, "rect", p, answer.size());
        if (p == std::string::npos ||
            std::sscanf(answer.c_str() + p, "[%d,%d,%d,%d]", &w.rect.left, &w.rect.top, &w.rect.right,
                        &w.rect.bottom) != 4)
            return {};
        p = FindKey(answer, "text", p, answer.size());
        if (p == std::string::npos || !ReadString(answer, p, w.text))
            return {};
        const size_t next = answer.find("{\"id\":", p);
        const size_t end = next == std::string::npos ? answer.size() : next;
        // drawn and page are optional and keep their defaults when absent. Searching only up to
        // the next window's start stops this one from taking its neighbour's values.
        const size_t drawn = FindKey(answer, "drawn", p, end);
        if (drawn != std::string::npos)
            w.hasDrawn = std::sscanf(answer.c_str() + drawn, "[%d,%d,%d]", &w.drawn[0], &w.drawn[1], &w.drawn[2]) == 3;
        const size_t page = FindKey(answer, "page", p, end);
        if (page != std::string::npos)
            w.page = std::atoi(answer.c_str() + page);
        windows.push_back(std::move(w));
        at = next;
    }
    return windows;
}

bool HasVisibleText(const std::string& text)
{
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
            return true;
    return false;
}

}  // namespace testsupport
