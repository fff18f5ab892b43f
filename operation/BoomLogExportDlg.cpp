/*
 * Copies the log when F6 is pressed and reports the result in a status line. OnKeyF6 greys the
 * keys, copies, shows the result and starts a one-shot timer; OnTimer then restores the prompt and
 * the keys. The grey colour is itself the lock, as each key handler asks Greyed first. Leaving the
 * page stops the timer, so OnActivate does the same reset on return.
 */
#include "operation/BoomLogExportDlg.h"

#include "machine/MachineState.h"
#include "machine/PumpId.h"
#include "operation/BoomLogGridPage.h"
#include "operation/BoomMotionLog.h"

namespace {
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kWhite = 0xFFFFFF;
const int kGreyedKeys[] = {0, 1, 5};  // F1, F2, F6
const wchar_t kInsertPrompt[] = L"请插入Ｕ盘后，按F6“确认”键！";
const wchar_t kExporting[] = L"正在导出数据，请勿关闭电源！";
const wchar_t kExported[] = L"拷贝数据成功！";
const wchar_t kExportFailed[] = L"拷贝数据失败！";
}  // namespace

BEGIN_MESSAGE_MAP(CBoomLogExportDlg, CBasePageDlg)
ON_WM_TIMER()
ON_WM_ACTIVATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBoomLogExportDlg::CBoomLogExportDlg(CBoomMotionLog& log) : CBasePageDlg(BOOMLOG_PAGE_TEMPLATE, nullptr), m_log(log)
{
    m_nTextGroup = BOOMLOG_EXPORT_PAGE;
    m_nDataGroup = 0;
}

CBoomLogExportDlg::~CBoomLogExportDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CBoomLogExportDlg::OnInitDialog()
{
    CBasePageDlg::OnInitDialog();
    m_title.SetText(L"臂架动作记录数据导出");
    m_softKeys[0].SetText(L"首页");
    m_softKeys[1].SetText(L"返回");
    m_softKeys[5].SetText(L"确认");

    m_statusFont.CreateFont(36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"黑体");
    m_status.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 200, 580, 240), this, BOOMLOG_EXPORT_STATUS_ID);
    m_status.m_crText = 255;
    m_status.m_crBack = 0;
    m_status.m_bBorder = 0;
    m_status.m_nAlign = LABEL_ALIGN_CENTER;
    // The label holds a pointer to the font, so the font is a member and not a local.
    m_status.m_pFont = &m_statusFont;
    m_status.m_strText = kInsertPrompt;
    return TRUE;
}

bool CBoomLogExportDlg::Greyed(int key) const { return m_softKeys[key].m_crText == kGrey; }

void CBoomLogExportDlg::SetKeysGrey(bool grey)
{
    for (int key : kGreyedKeys) {
        m_softKeys[key].m_crText = grey ? kGrey : kWhite;
        m_softKeys[key].Invalidate(TRUE);
    }
}

void CBoomLogExportDlg::ShowStatus(const wchar_t* text)
{
    m_status.m_strText = text;
    // The text is stored even without a window; UpdateWindow paints it at once, without waiting
    // for the message loop.
    if (m_status.GetSafeHwnd()) {
        m_status.Invalidate(TRUE);
        m_status.UpdateWindow();
    }
}

void CBoomLogExportDlg::OnKeyF1()
{
    if (!Greyed(0))
        theMachineState.RequestedPage = 3;
}

void CBoomLogExportDlg::OnKeyF2()
{
    if (!Greyed(1))
        theMachineState.RequestedPage = BOOMLOG_DATE_PAGE;
}

void CBoomLogExportDlg::OnKeyF6()
{
    if (Greyed(5))
        return;
    SetKeysGrey(true);
    // The copy below blocks this thread, so a mere Invalidate would not show the grey keys until
    // it was over.
    for (int key : kGreyedKeys)
        m_softKeys[key].UpdateWindow();
    ShowStatus(kExporting);
    // The panel has no mouse cursor here, so no wait cursor is shown.
    const BOOL copied = m_log.CopyLogTo(CString(L"\\硬盘\\") + PumpId());
    ShowStatus(copied ? kExported : kExportFailed);
    // The keys stay grey until the timer fires, so F6 presses handled before then do not start a
    // second copy.
    m_nTimer = SetTimer(BOOMLOG_EXPORT_TIMER, BOOMLOG_EXPORT_TIMER_MS);
}

void CBoomLogExportDlg::OnTimer(UINT_PTR id)
{
    if (id != BOOMLOG_EXPORT_TIMER) {
        CBasePageDlg::OnTimer(id);
        return;
    }
    KillTimer(BOOMLOG_EXPORT_TIMER);
    m_nTimer = 0;
    ShowStatus(kInsertPrompt);
    SetKeysGrey(false);
}

void CBoomLogExportDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CBasePageDlg::OnActivate(state, other, minimized);
    // Needed when the page was left while a result was showing: the timer was stopped then, and
    // the keys would otherwise stay grey.
    if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        ShowStatus(kInsertPrompt);
        SetKeysGrey(false);
    } else if (state == WA_INACTIVE && m_nTimer) {
        KillTimer(BOOMLOG_EXPORT_TIMER);
        m_nTimer = 0;
    }
}

void CBoomLogExportDlg::OnDestroy()
{
    if (m_status.GetSafeHwnd())
        m_status.DestroyWindow();
    KillTimer(BOOMLOG_EXPORT_TIMER);
    m_nTimer = 0;
    CBasePageDlg::OnDestroy();
}
