#pragma once
// Key-operated number fields: a row of character cells with a highlighted cursor cell. The page
// that owns a field posts it the WM_DIGIT_* messages (or calls the Post* operations), so each
// change is drawn on the field's next paint.
//
//   m_port.Create(L"", WS_CHILD | WS_VISIBLE, rect, this, 4210);
//   wcscpy(m_port.m_szText, L"8000");
//   m_port.m_nDigits = 5;
//   m_port.m_nFormat = 1;
//   m_port.m_nMax = 65535;
//   m_port.PostEditMode(TRUE);   // "08000", cursor on the first digit
//   m_port.PostUp();             // "18000"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"

// The fields' private messages, all posted to the field itself.
constexpr UINT WM_DIGIT_RIGHT = 2025;
constexpr UINT WM_DIGIT_LEFT = 2026;
constexpr UINT WM_DIGIT_UP = 2027;
constexpr UINT WM_DIGIT_DOWN = 2028;
constexpr UINT WM_DIGIT_EDIT = 2029;    // wParam: edit mode on (non-zero) or off
constexpr UINT WM_DIGIT_SETPOS = 2030;  // wParam: cursor position; address fields: wParam octet, lParam digit
constexpr UINT WM_IP_PREVFIELD = 2130;
constexpr UINT WM_IP_NEXTFIELD = 2131;

constexpr int DIGIT_TEXT_CHARS = 32;     // m_szText, terminating zero included
constexpr int IP_ADDRESS_CHARS = 16;     // m_szAddress, "255.255.255.255" and its zero

// m_nFormat
constexpr BYTE DIGIT_FORMAT_PLAIN = 0;      // never zero-padded
constexpr BYTE DIGIT_FORMAT_PAD_EDIT = 1;   // zero-padded while editing
constexpr BYTE DIGIT_FORMAT_PAD_ALWAYS = 2; // always zero-padded

class CDigitEdit : public CColorLabel {
public:
    CDigitEdit();
    ~CDigitEdit() override;

    COLORREF m_crCursorBack;
    COLORREF m_crCursorText;
    BOOL m_bEditing;
    BYTE m_nDigits;    // character positions of the text (digits and the decimal point)
    BYTE m_nDecimals;  // digits after the decimal point; 0: an integer
    BYTE m_nFormat;    // DIGIT_FORMAT_*
    BYTE m_nCursor;    // 1 = the first character from the left; 0 = no cursor
    wchar_t m_szText[DIGIT_TEXT_CHARS];
    LOGFONT m_logFont;

    // Cursor and digit operations act only in edit mode, on a text of m_nDigits > 0 positions
    // whose first character is a digit.
    virtual void CursorLeft();
    virtual void CursorRight();
    virtual void DigitUp();
    virtual void DigitDown();
    // Edit mode on (cursor 1) or off (no cursor); the text is read as a number and written back
    // in the format of m_nFormat.
    virtual void SetEditMode(BOOL on);
    // position <= m_nDigits: the cursor goes there (0 removes it). Address fields take
    // position as the octet and digit as the digit within it.
    virtual void SetCursorPos(int position, int digit);
    virtual BOOL PostLeft();
    virtual BOOL PostRight();
    virtual BOOL PostUp();
    virtual BOOL PostDown();
    virtual BOOL PostEditMode(BOOL on);
    virtual BOOL PostSetPos(int position);

    // Deletes the field's font, takes the description and makes the font again.
    void SetFont(const LOGFONT& logFont);
    using CStatic::SetFont;

    // The bench's `screen` shows the field's text.
    void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const override;

protected:
    // Whether the cursor and digit operations may act now.
    bool CanEdit() const;
    // Whether the cursor stands on a digit of the text (1..m_nDigits, inside the buffer).
    bool CursorOnDigit() const;
    // The character at position p (1-based), 0 outside the text.
    wchar_t CharAt(int position) const;
    // Steps the digit under the cursor by +1 or -1, wrapping 9 -> 0 and 0 -> 9.
    void StepCursorDigit(int delta);
    // Copies text into m_szText, cut to the buffer.
    void SetDigitText(const CString& text);
    void Changed();

    afx_msg void OnPaint();
    afx_msg LRESULT OnDigitRight(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDigitLeft(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDigitUp(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDigitDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDigitEdit(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDigitSetPos(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CFont m_ownFont;  // made from m_logFont; m_pFont points to it
};

// A number field kept at or below m_nMax.
class CLimitedDigitEdit : public CDigitEdit {
public:
    CLimitedDigitEdit();

    DWORD m_nMax;  // 0xFFFFFFFF: no limit

    // A digit raised above the maximum becomes 0.
    void DigitUp() override;
    // A digit lowered (or wrapped to 9) is lowered further while the number is above the
    // maximum, stopping at 0.
    void DigitDown() override;

protected:
    bool AboveMax() const;
};

// A dotted IPv4 address, edited octet by octet: the current octet is shown with three digits
// while editing, the others plainly.
class CIpDigitEdit : public CDigitEdit {
public:
    CIpDigitEdit();

    BYTE m_nOctetDigit;  // 0 to 2, the digit within the current octet
    BYTE m_nOctet;       // 0 to 3, the current octet
    BYTE m_octets[4];
    wchar_t m_szAddress[IP_ADDRESS_CHARS];

    void CursorLeft() override;
    void CursorRight() override;
    void DigitUp() override;
    void DigitDown() override;
    void SetEditMode(BOOL on) override;
    // Octet 4 or above, or digit 3 or above: octet 0, digit 0.
    void SetCursorPos(int octet, int digit) override;
    virtual void PrevOctet();
    virtual void NextOctet();
    virtual BOOL PostPrevOctet();
    virtual BOOL PostNextOctet();
    virtual BOOL PostSetOctetPos(int octet, int digit);

    // Four decimal numbers separated by points; null or empty: 0.0.0.0. A text that is not an
    // address is reported and gives 0.0.0.0.
    void SetAddress(LPCTSTR text);
    void SetAddress(BYTE a, BYTE b, BYTE c, BYTE d);
    // "%d.%d.%d.%d" of the octets, in m_szAddress.
    LPCTSTR GetAddress();

protected:
    // Writes the text (and the cursor) from the octets, the current octet and digit.
    void Reformat();
    // Reads the four numbers of the text; false when it does not hold four.
    bool ReadOctets(int values[4]) const;
    void TakeOctetsFromText();

    afx_msg LRESULT OnPrevField(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNextField(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
