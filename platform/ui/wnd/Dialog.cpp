// Dialogs made from templates given as data, static text and picture controls.
#include <cstdio>
#include <map>
#include <mutex>
#include "platform/Display.h"
#include "platform/Kernel.h"
#include "platform/ui/wnd/WndInternal.h"

namespace {
// Keeps one process-wide table of dialog templates and builds windows from its entries.
// RegisterDialogTemplate fills the table, and CreateFromTemplate copies an entry out, creates the
// dialog hidden, adds a CStatic for each item and sends WM_INITDIALOG before showing anything.
// DoModal puts RunModalLoop on top of that and relies on EndDialog to set the flag that stops the
// loop. A template must therefore be registered before a dialog using it is created.
struct TemplateTable {
    std::mutex lock;
    std::map<UINT, DialogTemplate> templates;
};

TemplateTable& Templates()
{
    // Created on first use and not destroyed, so static initialisers elsewhere can register
    // templates in whatever order they run.
    static TemplateTable* table = new TemplateTable;
    return *table;
}

// The entry is copied while the lock is held, so the caller can work with it while another thread
// replaces the template.
bool FindTemplate(UINT id, DialogTemplate& out)
{
    TemplateTable& t = Templates();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.templates.find(id);
    if (it == t.templates.end())
        return false;
    out = it->second;
    return true;
}

// With factor 1.5, 7 units give 10.5, then 11.0, so 11 pixels. With 1.375 they give 9.625, then
// 10.125, so 10.
int Scale(int units, float factor)
{
    // The product in single precision, the half added in double precision, then cut off.
    const float product = static_cast<float>(units) * factor;
    return static_cast<int>(static_cast<double>(product) + 0.5);
}
}  // namespace

void RegisterDialogTemplate(UINT templateId, const DialogTemplate& dialogTemplate)
{
    TemplateTable& t = Templates();
    std::lock_guard<std::mutex> guard(t.lock);
    // Registering an id again replaces the earlier template; dialogs already built from it keep
    // their windows.
    t.templates[templateId] = dialogTemplate;
}

bool HasDialogTemplate(UINT templateId)
{
    TemplateTable& t = Templates();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.templates.count(templateId) != 0;
}

int DialogUnitsToPixelsX(int units) { return Scale(units, 1.5f); }
int DialogUnitsToPixelsY(int units) { return Scale(units, 1.375f); }

// ---------------------------------------------------------------- CStatic
BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, style, text, rect, parent, static_cast<int>(id));
}

// Hands back the previous bitmap only if the caller has to deal with it. One the record owned is
// deleted here and null is returned. After the call the record owns nothing, so the new bitmap
// stays the caller's to delete.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    WindowRecord* r = RecordOf(this);
    if (!r)
        return nullptr;
    HBITMAP old = r->bitmap;
    // Setting the very bitmap the record already owns must not delete it; in that case ownership
    // passes to the caller.
    if (r->ownsBitmap && old && old != bitmap) {
        DeleteObject(old);
        old = nullptr;
    }
    r->bitmap = bitmap;
    r->ownsBitmap = false;
    InvalidateClient(r, nullptr, true);
    return old;
}

HBITMAP CStatic::GetBitmap() const
{
    WindowRecord* r = RecordOf(this);
    return r ? r->bitmap : nullptr;
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* r = RecordOf(this);
    if (message == WM_ERASEBKGND)
        return 1;  // a static paints its background with its face
    if (message != WM_PAINT || !r)
        return CWnd::DefWindowProc(message, wParam, lParam);
    CPaintDC dc(this);
    if (dc.GetTarget().clip.empty())
        return 0;
    RECT client;
    GetClientRect(&client);
    // The default text colour goes in before EraseWithCtlColor gets the device context, so a
    // colour set during that call is the one the text is drawn in.
    dc.SetTextColor(DialogTextColor());
    EraseWithCtlColor(&dc);
    if ((r->style & SS_TYPEMASK) == SS_BITMAP) {
        if (r->bitmap) {
            CDC memory;
            memory.CreateCompatibleDC(&dc);
            HGDIOBJ old = memory.SelectObject(static_cast<HGDIOBJ>(r->bitmap));
            BITMAP info{};
            GetObject(r->bitmap, sizeof(info), &info);
            dc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
            // The bitmap has to leave the memory context before that context is destroyed at the
            // end of the block.
            memory.SelectObject(old);
        }
        return 0;
    }
    if (r->text.IsEmpty())
        return 0;
    CFont* oldFont = r->font ? dc.SelectObject(r->font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    UINT format = DT_WORDBREAK;
    switch (r->style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT;
        break;
    default:
        break;
    }
    // DT_VCENTER works only together with DT_SINGLELINE, so word breaking is given up here.
    if (r->style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
    dc.DrawText(r->text, &client, format);
    if (oldFont)
        dc.SelectObject(oldFont);
    return 0;
}

// ---------------------------------------------------------------- CDialog
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// Returns FALSE if the template is unknown, the window can't be created, or the dialog was
// destroyed while handling WM_INITDIALOG. A control that fails is skipped and the rest of the
// dialog is still built.
BOOL CDialog::CreateFromTemplate(UINT templateId, CWnd* parent)
{
    DialogTemplate t;
    if (!FindTemplate(templateId, t)) {
        std::fprintf(stderr, "window system: dialog template %u is not registered\n", templateId);
        return FALSE;
    }
    auto px = [&](int v) { return t.dialogUnits ? DialogUnitsToPixelsX(v) : v; };
    auto py = [&](int v) { return t.dialogUnits ? DialogUnitsToPixelsY(v) : v; };
    const int width = px(t.cx);
    const int height = py(t.cy);
    int x = px(t.x);
    int y = py(t.y);
    // Centring is on the screen, not on the parent, and replaces the template's own position.
    if (t.style & DS_CENTER) {
        x = (SCREEN_WIDTH - width) / 2;
        y = (SCREEN_HEIGHT - height) / 2;
    }
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    // WS_VISIBLE is held back until the controls exist and WM_INITDIALOG has run, so no half-built
    // dialog is seen.
    if (!CreateEx(0, t.style & ~WS_VISIBLE, L"", RECT{x, y, x + width, y + height}, parent, 0))
        return FALSE;
    for (const DialogTemplateItem& item : t.items) {
        auto* control = new CStatic;
        SetAutoDeleteWindow(control);
        DWORD style = WS_CHILD | item.style;
        if (item.bitmapId)
            style = (style & ~SS_TYPEMASK) | SS_BITMAP;
        const int left = px(item.x);
        const int top = py(item.y);
        // Position and size are scaled separately, so rounding can add up: x 1 and cx 1 in dialog
        // units give left 2 and right 2 + 2 = 4, although 2 units alone would be 3.
        RECT rect{left, top, left + px(item.cx), top + py(item.cy)};
        if (!control->Create(item.text, style, rect, this, static_cast<UINT>(item.id))) {
            // Without a window there is nothing to trigger the automatic deletion, so the object
            // is freed by hand.
            delete control;
            continue;
        }
        if (item.bitmapId) {
            HBITMAP bitmap = LoadBitmapResource(item.bitmapId);
            if (!bitmap) {
                std::fprintf(stderr, "window system: template %u: bitmap %u of control %d is missing\n", templateId,
                             item.bitmapId, item.id);
            } else if (WindowRecord* r = RecordOf(control)) {
                // Written straight into the record because SetBitmap would clear ownsBitmap, and
                // the loaded bitmap would then have no owner.
                r->bitmap = bitmap;
                r->ownsBitmap = true;
            }
        }
    }
    // The handle is saved because a WM_INITDIALOG handler may destroy the window, after which
    // m_hWnd can't be relied on for the check.
    const HWND self = m_hWnd;
    SendMessage(WM_INITDIALOG, 0, 0);
    if (!LookupWindow(self))
        return FALSE;
    if (t.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return CreateFromTemplate(templateId, parent); }

INT_PTR CDialog::DoModal()
{
    // Reset before creation, since OnInitDialog may already call EndDialog; resetting later would
    // lose that result.
    m_modalEnded = false;
    m_modalResult = -1;
    if (!CreateFromTemplate(m_nIDTemplate, m_pParentWnd))
        return -1;
    if (!m_modalEnded)
        ShowWindow(SW_SHOW);
    m_modalRunning = true;
    // Also stops when the window is gone without EndDialog, in which case the result is still -1.
    RunModalLoop([this] { return m_modalEnded || !m_hWnd; });
    m_modalRunning = false;
    DestroyWindow();
    return m_modalResult;
}

// Only records the result; DoModal destroys the window once its loop has seen the flag. Outside
// that loop the dialog is merely hidden, and its window lives on.
void CDialog::EndDialog(int result)
{
    m_modalResult = result;
    m_modalEnded = true;
    if (!m_modalRunning)
        ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        OnCancel();
        return 0;
    case WM_ERASEBKGND:
        // Here wParam carries a pointer to a CDC, not a device context handle.
        EraseWithCtlColor(reinterpret_cast<CDC*>(wParam));
        return 1;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // UpdateData runs the exchange in both directions and repeatedly, so a control that already
    // has a window is left alone.
    if (!dx || !dx->m_pDlgWnd || IsWindow(control.m_hWnd))
        return;
    control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}
