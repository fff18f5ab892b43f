#include "platform/WinApp.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text)
{
    m_dialogBackColor = background;
    m_dialogTextColor = text;
}

CWinApp* AfxGetApp() { return g_app; }
