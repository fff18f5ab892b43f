/*
 * Application objects enrol themselves as they are constructed: the program's own becomes the one
 * AfxGetApp returns, and library ones join a list behind a lock. The run functions then call
 * InitInstance on libraries in construction order and ExitInstance in the reverse order of their
 * start. The program's object has its own pair of calls. The pointers are not owned; the
 * destructor withdraws them.
 */
#include "platform/WinApp.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {
CWinApp* g_app = nullptr;

struct LibraryApps {
    std::mutex lock;
    std::vector<CWinApp*> loaded;   // in the order of construction (library load)
    std::vector<CWinApp*> started;  // InitInstance gave TRUE
};

LibraryApps& Libraries()
{
    static LibraryApps* apps = new LibraryApps;  // libraries are built before the program
    return *apps;
}
}  // namespace

CWinApp::CWinApp() { g_app = this; }

CWinApp::CWinApp(LibraryApplication)
{
    LibraryApps& apps = Libraries();
    std::lock_guard<std::mutex> guard(apps.lock);
    apps.loaded.push_back(this);
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
    LibraryApps& apps = Libraries();
    std::lock_guard<std::mutex> guard(apps.lock);
    std::erase(apps.loaded, this);
    std::erase(apps.started, this);
}

bool RunLibraryInitInstances()
{
    // InitInstance runs on a copy with the lock free, because the mutex is not recursive and
    // constructing or destroying a library application takes it.
    std::vector<CWinApp*> loaded;
    {
        LibraryApps& apps = Libraries();
        std::lock_guard<std::mutex> guard(apps.lock);
        loaded = apps.loaded;
    }
    for (CWinApp* app : loaded) {
        if (!app->InitInstance())
            return false;
        LibraryApps& apps = Libraries();
        std::lock_guard<std::mutex> guard(apps.lock);
        if (std::find(apps.started.begin(), apps.started.end(), app) == apps.started.end())
            apps.started.push_back(app);
    }
    return true;
}

void RunLibraryExitInstances()
{
    std::vector<CWinApp*> started;
    {
        LibraryApps& apps = Libraries();
        std::lock_guard<std::mutex> guard(apps.lock);
        // The swap empties the shared list, so a second call finds nothing to exit.
        started.swap(apps.started);
    }
    std::reverse(started.begin(), started.end());
    for (CWinApp* app : started)
        app->ExitInstance();
}

namespace {
std::atomic<CWinApp*> g_startedProgram{nullptr};
}  // namespace

BOOL RunProgramInitInstance()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return FALSE;
    // Stored before InitInstance, so ExitInstance follows even when that gives FALSE.
    g_startedProgram.store(app);
    return app->InitInstance();
}

void RunProgramExitInstance()
{
    if (CWinApp* app = g_startedProgram.exchange(nullptr))
        app->ExitInstance();
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text)
{
    m_dialogBackColor = background;
    m_dialogTextColor = text;
}

CWinApp* AfxGetApp() { return g_app; }
