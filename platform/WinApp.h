#pragma once
// The class library's application object: one per program, registered by its constructor.
#include <string>
#include "platform/WinTypes.h"

class CWnd;

class CWinApp {
public:
    CWinApp();
    // The application object of a shared library: not the program's (AfxGetApp), but started
    // by the platform before the program's InitInstance and ended when the program ends.
    enum LibraryApplication { libraryApplication };
    explicit CWinApp(LibraryApplication);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
    // Background and text colour of dialogs that do not paint their own.
    void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));

    CWnd* m_pMainWnd = nullptr;
    COLORREF m_dialogBackColor = RGB(192, 192, 192);
    COLORREF m_dialogTextColor = RGB(0, 0, 0);
};

CWinApp* AfxGetApp();

// Runs the InitInstance of every library application in the order the libraries were loaded;
// false when one refused (the program then ends as a library that failed to load would).
bool RunLibraryInitInstances();
// Runs the ExitInstance of each library whose start succeeded, the last started first; once.
void RunLibraryExitInstances();
// Runs the program's InitInstance (AfxGetApp); FALSE without an application object.
BOOL RunProgramInitInstance();
// Runs the program's ExitInstance once, when its InitInstance was run.
void RunProgramExitInstance();

// The program's entry: parses the command line, starts the platform, lets the program prepare
// (prepare may be null; false ends the program with status 1), runs the application's
// InitInstance and then waits for the end that the bench or a signal asks for.
int PlatformMain(int argc, char** argv, bool (*prepare)(std::string* error));
