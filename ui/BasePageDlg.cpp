/*
 * Builds a page's title and soft keys and passes its key messages on to virtual handlers.
 * OnInitDialog builds an untitled set, and a derived page then calls CreateControls again with its
 * own title. WM_KEYSTATE arrives at OnKey, which calls one handler, so a page gives a key a
 * meaning by overriding that handler.
 */
#include "ui/BasePageDlg.h"
#include "machine/MachineState.h"
#include "ui/PlainPage.h"

BEGIN_MESSAGE_MAP(CBasePageDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CBasePageDlg::OnKey)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBasePageDlg::CBasePageDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent), m_nTextGroup(0), m_nDataGroup(0)
{
}

CBasePageDlg::~CBasePageDlg()
{
    // The window goes while this class's handlers can still be reached.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CBasePageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowWindow(SW_HIDE);
    MakeFullScreen(this);  // its move shows the window
    ShowWindow(SW_HIDE);
    CreateControls(nullptr);
    return TRUE;
}

void CBasePageDlg::CreateControls(LPCTSTR title)
{
    LabelSpec titleSpec;
    titleSpec.id = BASE_PAGE_TITLE_ID;
    titleSpec.rect = Pixels(130, 1, 560, 46);
    titleSpec.look = kTitleLook;  // "黑体" 36 in every language
    CreatePageLabel(this, m_title, titleSpec, m_nTextGroup);
    m_title.m_strText = (title && *title) ? title : L"";

    // The faces' shapes are the page's to set; re-creating the labels keeps them. "首页" stands
    // in every language.
    SoftKeyFace faces[SOFT_KEYS];
    // Must run before CreateSoftKeys, since it reads shape and arrow colour from the labels about
    // to be rebuilt. Captions are not read back, so a page sets them after this call.
    for (int k = 0; k < SOFT_KEYS; ++k)
        faces[k] = {k == 0 ? FixedText(L"首页") : NoText(), m_softKeys[k].m_nShape, m_softKeys[k].m_crArrow};
    CreateSoftKeys(this, m_softKeys, BASE_PAGE_FIRST_KEY_ID, faces, m_nTextGroup);
}

LRESULT CBasePageDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        OnKeyF1();
        break;
    case KEYCODE_F2:
        OnKeyF2();
        break;
    case KEYCODE_F3:
        OnKeyF3();
        break;
    case KEYCODE_F4:
        OnKeyF4();
        break;
    case KEYCODE_F5:
        OnKeyF5();
        break;
    case KEYCODE_F6:
        OnKeyF6();
        break;
    default:
        break;  // the release code and chords
    }
    return 0;
}

// Only records the request; the page neither hides nor closes itself here. An override that skips
// this base call takes the way home off F1.
void CBasePageDlg::OnKeyF1() { theMachineState.RequestedPage = 3; }
void CBasePageDlg::OnKeyF2() {}
void CBasePageDlg::OnKeyF3() {}
void CBasePageDlg::OnKeyF4() {}
void CBasePageDlg::OnKeyF5() {}
void CBasePageDlg::OnKeyF6() {}

void CBasePageDlg::OnDestroy() { CDialog::OnDestroy(); }

BOOL CBasePageDlg::OnEraseBkgnd(CDC* dc) { return CDialog::OnEraseBkgnd(dc); }

HBRUSH CBasePageDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    CDialog::OnCtlColor(dc, control, kind);
    // Replaces the brush the base chose. A stock object needs no deletion, so handing it out on
    // each call leaks nothing.
    return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
}
