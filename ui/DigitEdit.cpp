/*
 * Keeps a number or an IPv4 address as a row of characters and changes it one digit at a time
 * under a cursor. A posted message reaches its handler, which calls a virtual operation; that
 * edits m_szText or m_nCursor and invalidates the window, and the next paint draws from those
 * fields. In the plain and limited number fields the text itself is the value, so digit count,
 * decimals and format must be set before edit mode is switched. In the address field the octets
 * hold the value, and text and cursor are rebuilt from them after each move; a digit step goes the
 * other way, from text to octets.
 */
#include "ui/DigitEdit.h"
#include <cstdio>
#include <cwchar>

namespace {
// Accepts L'0' to L'9' and no other digits, so subtracting L'0' or stepping by one stays valid for
// whatever passes.
bool IsDigitChar(wchar_t c) { return c >= L'0' && c <= L'9'; }

LOGFONT DefaultDigitFont()
{
    // The zeroed structure supplies the terminator for the face name, because the copy below stops
    // one character short of the array.
    LOGFONT font{};
    // A positive lfHeight asks GDI for a cell height; a negative one would ask for a character
    // height.
    font.lfHeight = 24;
    font.lfWeight = FW_NORMAL;
    std::wcsncpy(font.lfFaceName, L"Times New Roman", LF_FACESIZE - 1);
    return font;
}
}  // namespace

// ================================================================ CDigitEdit
BEGIN_MESSAGE_MAP(CDigitEdit, CColorLabel)
ON_WM_PAINT()
ON_MESSAGE(WM_DIGIT_RIGHT, &CDigitEdit::OnDigitRight)
ON_MESSAGE(WM_DIGIT_LEFT, &CDigitEdit::OnDigitLeft)
ON_MESSAGE(WM_DIGIT_UP, &CDigitEdit::OnDigitUp)
ON_MESSAGE(WM_DIGIT_DOWN, &CDigitEdit::OnDigitDown)
ON_MESSAGE(WM_DIGIT_EDIT, &CDigitEdit::OnDigitEdit)
ON_MESSAGE(WM_DIGIT_SETPOS, &CDigitEdit::OnDigitSetPos)
END_MESSAGE_MAP()

CDigitEdit::CDigitEdit()
    : m_crCursorBack(0xFFFFFF),
      m_crCursorText(0xFF00FF),
      m_bEditing(FALSE),
      m_nDigits(0),
      m_nDecimals(0),
      m_nFormat(0),
      m_nCursor(0),
      m_szText{},
      m_logFont{}
{
    SetFont(DefaultDigitFont());
}

CDigitEdit::~CDigitEdit()
{
    // The window goes before the font it paints with.
    if (GetSafeHwnd())
        DestroyWindow();
    // m_ownFont is destroyed after this body but before the base destructor runs, so the base must
    // not be left with a pointer to it.
    m_pFont = nullptr;
}

void CDigitEdit::SetFont(const LOGFONT& logFont)
{
    // The old font has to be released before the same CFont object can take a new one.
    m_ownFont.DeleteObject();
    m_logFont = logFont;
    if (!m_ownFont.CreateFontIndirect(&m_logFont))
        std::fprintf(stderr, "digit field: font %ls %d could not be made\n", m_logFont.lfFaceName,
                     static_cast<int>(m_logFont.lfHeight));
    m_pFont = &m_ownFont;
    Changed();
}

// Reports m_szText, the text this class paints, and not the inherited m_strText. The bounded
// length keeps the read inside the buffer, since pages write into it directly.
void CDigitEdit::ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const
{
    text = CString(m_szText, static_cast<int>(wcsnlen(m_szText, DIGIT_TEXT_CHARS)));
    textColor = m_crText;
    backColor = m_crBack;
}

// Requiring a digit in position 1 refuses an empty text or one such as "-5". It also gives the
// cursor searches a digit they are sure to reach when they wrap.
bool CDigitEdit::CanEdit() const { return m_bEditing && m_nDigits > 0 && IsDigitChar(m_szText[0]); }

// The 0 returned outside the text is not a digit, so positions beyond a short text are passed over
// just like the decimal point.
wchar_t CDigitEdit::CharAt(int position) const
{
    const int length = static_cast<int>(wcsnlen(m_szText, DIGIT_TEXT_CHARS));
    if (position < 1 || position > length)
        return 0;
    return m_szText[position - 1];
}

// Needed besides CanEdit, because SetCursorPos can leave the cursor at 0 or on the decimal point.
bool CDigitEdit::CursorOnDigit() const
{
    return m_nCursor >= 1 && m_nCursor <= m_nDigits && IsDigitChar(CharAt(m_nCursor));
}

// Callers must check CursorOnDigit first: a cursor of 0 would index before the buffer. There is no
// carry, so raising the last digit of "19" gives "10".
void CDigitEdit::StepCursorDigit(int delta)
{
    wchar_t& c = m_szText[m_nCursor - 1];
    if (delta > 0)
        c = c == L'9' ? L'0' : static_cast<wchar_t>(c + 1);
    else
        c = c == L'0' ? L'9' : static_cast<wchar_t>(c - 1);
}

void CDigitEdit::SetDigitText(const CString& text)
{
    std::wcsncpy(m_szText, text.GetString(), DIGIT_TEXT_CHARS - 1);
    // wcsncpy writes no terminator when the source fills the space it is given, so the last
    // element is set by hand.
    m_szText[DIGIT_TEXT_CHARS - 1] = 0;
}

void CDigitEdit::Changed()
{
    // Lets the fields and the font be set before the window exists, as the constructor does
    // through SetFont.
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

// Positions that hold no digit (the decimal point) are passed over in the same direction.
void CDigitEdit::CursorRight()
{
    if (!CanEdit())
        return;
    const int last = m_nDigits;
    int p = m_nCursor;
    // A cursor that is unset, at the end or out of range starts again at 1. With "12.34" and five
    // positions, 2 goes to 3, which is the point, and the loop below moves on to 4.
    p = (p >= 1 && p < last) ? p + 1 : 1;
    for (int step = 0; step < last && !IsDigitChar(CharAt(p)); ++step)
        p = p < last ? p + 1 : 1;
    m_nCursor = static_cast<BYTE>(p);
    Changed();
}

void CDigitEdit::CursorLeft()
{
    if (!CanEdit())
        return;
    const int last = m_nDigits;
    int p = m_nCursor;
    // The mirror of CursorRight: position 1 wraps to the last one. With "12.34", 4 passes over the
    // point to 2, and 1 goes to 5.
    p = (p > 1 && p <= last) ? p - 1 : last;
    for (int step = 0; step < last && !IsDigitChar(CharAt(p)); ++step)
        p = p > 1 ? p - 1 : last;
    m_nCursor = static_cast<BYTE>(p);
    Changed();
}

// Only a digit is stepped: a cursor set onto the decimal point changes nothing.
void CDigitEdit::DigitUp()
{
    if (!CanEdit() || !CursorOnDigit())
        return;
    StepCursorDigit(+1);
    Changed();
}

void CDigitEdit::DigitDown()
{
    if (!CanEdit() || !CursorOnDigit())
        return;
    StepCursorDigit(-1);
    Changed();
}

void CDigitEdit::SetCursorPos(int position, int)
{
    if (!CanEdit())
        return;
    // An invalid position leaves the cursor where it was, unlike the address field, which falls
    // back to its first digit.
    if (position < 0 || position > m_nDigits)
        return;
    m_nCursor = static_cast<BYTE>(position);
    Changed();
}

void CDigitEdit::SetEditMode(BOOL on)
{
    m_bEditing = on ? TRUE : FALSE;
    // Turning edit mode on again while it is already on also sends the cursor back to the first
    // character.
    m_nCursor = on ? 1 : 0;
    // With five positions and no decimals, "80" becomes "00080" when padded and "80" when not.
    // With six positions and two decimals, 3.5 becomes "003.50", as the width includes the point.
    // A number wider than m_nDigits is not shortened.
    const bool padded = (m_nFormat == DIGIT_FORMAT_PAD_EDIT && on) || m_nFormat == DIGIT_FORMAT_PAD_ALWAYS;
    CString text;
    if (m_nDecimals > 0) {
        // Stays 0 when the text holds no number, so an empty field is rewritten as zero.
        double value = 0;
        std::swscanf(m_szText, L"%lf", &value);
        if (padded)
            text.Format(L"%0*.*f", static_cast<int>(m_nDigits), static_cast<int>(m_nDecimals), value);
        else
            text.Format(L"%.*f", static_cast<int>(m_nDecimals), value);
    } else {
        long value = 0;
        std::swscanf(m_szText, L"%ld", &value);
        if (padded)
            text.Format(L"%0*ld", static_cast<int>(m_nDigits), value);
        else
            text.Format(L"%ld", value);
    }
    SetDigitText(text);
    Changed();
}

// The result tells whether the message was queued, not whether the field changed. Messages posted
// in a row are handled in that order, so edit mode can be posted first and a digit step right
// after it.
BOOL CDigitEdit::PostLeft() { return PostMessage(WM_DIGIT_LEFT); }
BOOL CDigitEdit::PostRight() { return PostMessage(WM_DIGIT_RIGHT); }
BOOL CDigitEdit::PostUp() { return PostMessage(WM_DIGIT_UP); }
BOOL CDigitEdit::PostDown() { return PostMessage(WM_DIGIT_DOWN); }
BOOL CDigitEdit::PostEditMode(BOOL on) { return PostMessage(WM_DIGIT_EDIT, on ? 1 : 0); }
BOOL CDigitEdit::PostSetPos(int position) { return PostMessage(WM_DIGIT_SETPOS, static_cast<WPARAM>(position)); }

// The handlers call virtual operations, so the limited and address fields reuse this message map
// and still run their own overrides.
LRESULT CDigitEdit::OnDigitRight(WPARAM, LPARAM)
{
    CursorRight();
    return 0;
}

LRESULT CDigitEdit::OnDigitLeft(WPARAM, LPARAM)
{
    CursorLeft();
    return 0;
}

LRESULT CDigitEdit::OnDigitUp(WPARAM, LPARAM)
{
    DigitUp();
    return 0;
}

LRESULT CDigitEdit::OnDigitDown(WPARAM, LPARAM)
{
    DigitDown();
    return 0;
}

LRESULT CDigitEdit::OnDigitEdit(WPARAM wParam, LPARAM)
{
    SetEditMode(wParam != 0 ? TRUE : FALSE);
    return 0;
}

// Both parameters are passed on: the number field ignores the second, the address field takes them
// as octet and digit.
LRESULT CDigitEdit::OnDigitSetPos(WPARAM wParam, LPARAM lParam)
{
    SetCursorPos(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

// One cell per character, as wide as a "5" plus one pixel; the cursor cell filled.
void CDigitEdit::OnPaint()
{
    // Must be constructed before the early return: it validates the update region, and without
    // that Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.Width() < 1 || client.Height() < 1)
        return;
    dc.FillSolidRect(&client, m_crBack);

    CFont* oldFont = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    // The cells are filled separately, so the characters are drawn without a background of their
    // own.
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc.SetTextColor(m_crText);
    const COLORREF oldBack = dc.SetBkColor(m_crCursorBack);

    const CSize five = dc.GetTextExtent(L"5", 1);
    // A fixed pitch keeps digits from shifting as they change. If "5" is 12 pixels wide, the third
    // character starts at x = 26.
    const int cellWidth = five.cx + 1;
    const int cellHeight = five.cy;
    const int length = static_cast<int>(wcsnlen(m_szText, DIGIT_TEXT_CHARS));
    for (int i = 0; i < length; ++i) {
        const int x = i * cellWidth;
        if (m_bEditing && m_nCursor >= 1 && i == m_nCursor - 1) {
            dc.FillSolidRect(x, 0, cellWidth, cellHeight, m_crCursorBack);
            dc.SetTextColor(m_crCursorText);
            dc.TextOut(x, 0, &m_szText[i], 1);
            dc.SetTextColor(m_crText);
        } else {
            dc.TextOut(x, 0, &m_szText[i], 1);
        }
    }

    dc.SetBkColor(oldBack);
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldMode);
    // The font is selected out so that the device context no longer holds it when SetFont or the
    // destructor deletes it.
    if (oldFont)
        dc.SelectObject(oldFont);
}

// ================================================================ CLimitedDigitEdit
CLimitedDigitEdit::CLimitedDigitEdit() : m_nMax(0xFFFFFFFFu) {}

// The text read as a decimal number (its leading digits), compared unsigned.
bool CLimitedDigitEdit::AboveMax() const
{
    unsigned long long value = 0;
    for (int i = 0; i < DIGIT_TEXT_CHARS && IsDigitChar(m_szText[i]); ++i) {
        value = value * 10 + static_cast<unsigned>(m_szText[i] - L'0');
        // Leaves before a long text can overflow the sum; a number beyond 32 bits is above any
        // DWORD limit.
        if (value > 0xFFFFFFFFull)
            return true;
    }
    return value > m_nMax;
}

void CLimitedDigitEdit::DigitUp()
{
    if (!CanEdit() || !CursorOnDigit())
        return;
    StepCursorDigit(+1);
    // With a maximum of 65535, raising the first digit of "60000" gives 70000, so that digit
    // becomes 0 and the field shows "00000".
    if (AboveMax())
        m_szText[m_nCursor - 1] = L'0';
    Changed();
}

void CLimitedDigitEdit::DigitDown()
{
    if (!CanEdit() || !CursorOnDigit())
        return;
    StepCursorDigit(-1);
    wchar_t& c = m_szText[m_nCursor - 1];
    // With a maximum of 65535, lowering the first digit of "08000" wraps it to 9; 98000 down to
    // 68000 are too large, and the loop stops at "58000".
    while (AboveMax() && c > L'0')
        c = static_cast<wchar_t>(c - 1);
    Changed();
}

// ================================================================ CIpDigitEdit
BEGIN_MESSAGE_MAP(CIpDigitEdit, CDigitEdit)
ON_MESSAGE(WM_IP_PREVFIELD, &CIpDigitEdit::OnPrevField)
ON_MESSAGE(WM_IP_NEXTFIELD, &CIpDigitEdit::OnNextField)
END_MESSAGE_MAP()

CIpDigitEdit::CIpDigitEdit() : m_nOctetDigit(0), m_nOctet(0), m_octets{}, m_szAddress{}
{
    SetDigitText(L"0.0.0.0");
    m_nDigits = 15;
    m_nFormat = DIGIT_FORMAT_PAD_EDIT;
    // The cursor is still 0 here, so digit steps do nothing until a call to Reformat places it.
    m_bEditing = TRUE;
}

void CIpDigitEdit::Reformat()
{
    const int o[4] = {m_octets[0], m_octets[1], m_octets[2], m_octets[3]};
    CString text;
    if (m_bEditing && m_nOctet <= 3) {
        static const wchar_t* const kFormats[4] = {L"%03d.%d.%d.%d", L"%d.%03d.%d.%d", L"%d.%d.%03d.%d",
                                                   L"%d.%d.%d.%03d"};
        text.Format(kFormats[m_nOctet], o[0], o[1], o[2], o[3]);
        // The octets before the current one, each followed by its point.
        CString before;
        for (int i = 0; i < m_nOctet; ++i)
            before.AppendFormat(L"%d.", o[i]);
        m_nCursor = static_cast<BYTE>(before.GetLength() + m_nOctetDigit + 1);
    } else {
        text.Format(L"%d.%d.%d.%d", o[0], o[1], o[2], o[3]);
        m_nCursor = 0;
    }
    SetDigitText(text);
    Changed();
}

// %d reads decimal even with leading zeros, so "010" is 10. On false, some of the values may be
// unset and must not be used.
bool CIpDigitEdit::ReadOctets(int values[4]) const
{
    return std::swscanf(m_szText, L"%d.%d.%d.%d", &values[0], &values[1], &values[2], &values[3]) == 4;
}

void CIpDigitEdit::CursorLeft()
{
    if (!CanEdit())
        return;
    // The cursor stays within the octet, going from digit 0 round to 2; PrevOctet and NextOctet
    // change the octet.
    m_nOctetDigit = m_nOctetDigit == 0 || m_nOctetDigit > 2 ? 2 : static_cast<BYTE>(m_nOctetDigit - 1);
    Reformat();
}

void CIpDigitEdit::CursorRight()
{
    if (!CanEdit())
        return;
    m_nOctetDigit = m_nOctetDigit >= 2 ? 0 : static_cast<BYTE>(m_nOctetDigit + 1);
    Reformat();
}

// Does not ask for edit mode: outside it the octet still changes, but Reformat shows the plain
// address without a cursor.
void CIpDigitEdit::PrevOctet()
{
    m_nOctetDigit = 0;
    m_nOctet = m_nOctet == 0 || m_nOctet > 3 ? 3 : static_cast<BYTE>(m_nOctet - 1);
    Reformat();
}

void CIpDigitEdit::NextOctet()
{
    m_nOctetDigit = 0;
    m_nOctet = m_nOctet >= 3 ? 0 : static_cast<BYTE>(m_nOctet + 1);
    Reformat();
}

// The current octet is kept at most 255: a raised digit that passes it becomes 0, a lowered
// one is lowered further. The octets are then taken from the text.
void CIpDigitEdit::DigitUp()
{
    if (!CanEdit() || !CursorOnDigit() || m_nOctet > 3)
        return;
    StepCursorDigit(+1);
    int values[4];
    // Raising the first digit of 192 gives 292, so that digit becomes 0 and the octet is 92. The
    // text keeps "092", so the cursor position stays right without a Reformat.
    if (ReadOctets(values) && values[m_nOctet] > 255)
        m_szText[m_nCursor - 1] = L'0';
    TakeOctetsFromText();
    Changed();
}

void CIpDigitEdit::DigitDown()
{
    if (!CanEdit() || !CursorOnDigit() || m_nOctet > 3)
        return;
    StepCursorDigit(-1);
    wchar_t& c = m_szText[m_nCursor - 1];
    int values[4];
    // Lowering the first digit of 092 wraps to 992, which then falls by hundreds until 192 fits.
    while (ReadOctets(values) && values[m_nOctet] > 255 && c > L'0')
        c = static_cast<wchar_t>(c - 1);
    // Without this the next Reformat would rebuild the text from the old octets and lose the step.
    TakeOctetsFromText();
    Changed();
}

void CIpDigitEdit::TakeOctetsFromText()
{
    int values[4];
    if (!ReadOctets(values))
        return;
    // All four octets are taken or none. Clamping comes before the cast, which would otherwise
    // turn 300 into 44.
    for (int i = 0; i < 4; ++i)
        m_octets[i] = static_cast<BYTE>(values[i] < 0 ? 0 : values[i] > 255 ? 255 : values[i]);
}

// Editing starts at the first digit of the first octet, where the padded text puts the cursor.
void CIpDigitEdit::SetEditMode(BOOL on)
{
    m_bEditing = on ? TRUE : FALSE;
    if (on) {
        m_nOctet = 0;
        m_nOctetDigit = 0;
    }
    // The text is rebuilt from the octets and not parsed, so an address written straight into
    // m_szText is not picked up here.
    Reformat();
}

void CIpDigitEdit::SetCursorPos(int octet, int digit)
{
    if (!CanEdit())
        return;
    if (octet < 0 || octet >= 4 || digit < 0 || digit >= 3) {
        octet = 0;
        digit = 0;
    }
    m_nOctet = static_cast<BYTE>(octet);
    m_nOctetDigit = static_cast<BYTE>(digit);
    Reformat();
}

BOOL CIpDigitEdit::PostPrevOctet() { return PostMessage(WM_IP_PREVFIELD); }
BOOL CIpDigitEdit::PostNextOctet() { return PostMessage(WM_IP_NEXTFIELD); }
BOOL CIpDigitEdit::PostSetOctetPos(int octet, int digit)
{
    // Shares the number field's message; the virtual SetCursorPos gives the two parameters their
    // meaning as octet and digit.
    return PostMessage(WM_DIGIT_SETPOS, static_cast<WPARAM>(octet), static_cast<LPARAM>(digit));
}

LRESULT CIpDigitEdit::OnPrevField(WPARAM, LPARAM)
{
    PrevOctet();
    return 0;
}

LRESULT CIpDigitEdit::OnNextField(WPARAM, LPARAM)
{
    NextOctet();
    return 0;
}

void CIpDigitEdit::SetAddress(LPCTSTR text)
{
    BYTE octets[4] = {0, 0, 0, 0};
    if (text && *text) {
        // Exactly four numbers of 0 to 255 separated by points; blanks around it are allowed.
        const wchar_t* p = text;
        while (*p == L' ' || *p == L'\t')
            ++p;
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            if (i > 0) {
                ok = *p == L'.';
                // The step is taken even when no point was found, possibly past the terminating
                // zero. Once ok is false p must therefore not be read again, which is why the
                // later conditions test ok first.
                ++p;
            }
            int value = 0;
            int count = 0;
            // Reading up to four digits lets "1234" or "0001" be recognised as too long while
            // keeping the value small.
            while (ok && IsDigitChar(*p) && count < 4) {
                value = value * 10 + (*p - L'0');
                ++count;
                ++p;
            }
            ok = ok && count >= 1 && count <= 3 && value <= 255;
            if (ok)
                octets[i] = static_cast<BYTE>(value);
        }
        while (ok && (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n'))
            ++p;
        // Anything left over, such as the last ".5" of "1.2.3.4.5", makes the whole text invalid.
        if (!ok || *p != 0) {
            std::fprintf(stderr, "address field: \"%ls\" is not an IPv4 address; 0.0.0.0 is shown\n", text);
            octets[0] = octets[1] = octets[2] = octets[3] = 0;
        }
    }
    SetAddress(octets[0], octets[1], octets[2], octets[3]);
}

void CIpDigitEdit::SetAddress(BYTE a, BYTE b, BYTE c, BYTE d)
{
    m_octets[0] = a;
    m_octets[1] = b;
    m_octets[2] = c;
    m_octets[3] = d;
    // The current octet and digit are kept, so an address set during editing leaves the cursor on
    // the same digit of the same octet.
    Reformat();
}

// Built from the octets, so it has no padding even while m_szText does. The pointer refers to the
// field's own buffer: the next call overwrites it, and it must not outlive the field.
LPCTSTR CIpDigitEdit::GetAddress()
{
    std::swprintf(m_szAddress, IP_ADDRESS_CHARS, L"%d.%d.%d.%d", m_octets[0], m_octets[1], m_octets[2], m_octets[3]);
    return m_szAddress;
}
