#pragma once
// The class library's application object: one per program, registered by its constructor.
#include <string>
#include "platform/WinTypes.h"

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return FALSE; }
    // Background and text colour of dialogs that do not paint their own.
    void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));

    CWnd* m_pMainWnd = nullptr;
    COLORREF m_dialogBackColor = RGB(192, 192, 192);
    COLORREF m_dialogTextColor = RGB(0, 0, 0);
};

CWinApp* AfxGetApp();

// The program's entry: parses the command line, starts the platform, lets the program prepare
// (prepare may be null; false ends the program with status 1), runs the application's
// InitInstance and then waits for the end that the bench or a signal asks for.
int PlatformMain(int argc, char** argv, bool (*prepare)(std::string* error));
