// The hub's two drawing routines: a text or a number straight into a dialog control's client
// area. They belong to CMachineState but use none of its fields, so they live with the labels.
#include <cwchar>
#include "machine/MachineState.h"
#include "platform/Wnd.h"

void CMachineState::DrawTextField(CWnd* dialog, int controlId, CString text, CFont* font, int x, int y,
                                  COLORREF textColor, COLORREF backColor, BYTE opaque)
{
    if (!dialog || !font || !dialog->GetSafeHwnd())
        return;
    CWnd* control = dialog->GetDlgItem(controlId);
    if (!control || !control->GetSafeHwnd())
        return;
    // A pending paint of the control must not land over the text.
    control->UpdateWindow();
    CDC* dc = control->GetDC();
    if (!dc)
        return;
    const COLORREF oldText = dc->GetTextColor();
    CFont* oldFont = dc->SelectObject(font);
    dc->SetBkColor(backColor);
    dc->SetTextColor(textColor);
    // A text that would pass the control's right edge is drawn smaller, as the labels do.
    CRect client;
    control->GetClientRect(&client);
    if (opaque)
        dc->ExtTextOutFitted(x, y, ETO_OPAQUE, &client, text, client);
    else
        dc->ExtTextOutFitted(x, y, 0, nullptr, text, client);
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SetTextColor(oldText);
    control->ReleaseDC(dc);
}

void CMachineState::DrawNumberField(CWnd* dialog, int controlId, int value, CFont* font, int x, int y,
                                    COLORREF textColor, COLORREF backColor, BYTE opaque, int digits)
{
    CString text;
    if (digits <= 0) {
        text.Format(L"%d", value);
    } else {
        CString format;
        format.Format(L"%%0%dd", digits);
        text.Format(format, value);
    }
    DrawTextField(dialog, controlId, text, font, x, y, textColor, backColor, opaque);
}
