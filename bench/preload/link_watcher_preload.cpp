// For bench/runpage_load.sh only: preloaded into pump, it points the program's link at an
// unreachable server once the main window is up, so that the load is measured with a watcher
// retrying, as in commissioning mode with the test server away. LINK_WATCHER_PORT names a port
// on 127.0.0.1 where nothing listens (default 1).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include "netlink/KavoSocket.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

namespace {
std::atomic<bool> g_pointed{false};

void PointLinkWhenTheWindowIsUp()
{
    const char* text = std::getenv("LINK_WATCHER_PORT");
    const WORD port = static_cast<WORD>(text ? std::atoi(text) : 1);
    for (int i = 0; i < 240 && !g_pointed.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        PostToUiThread([port] {
            CWnd* main = AfxGetMainWnd();
            if (g_pointed.load() || !main || !IsWindow(main->GetSafeHwnd()))
                return;
            CConnectServer link;
            link.ConnectServer(main, L"127.0.0.1", port);
            g_pointed = true;
            std::fprintf(stderr, "link watcher preload: retrying 127.0.0.1:%u\n", static_cast<unsigned>(port));
        });
    }
}

__attribute__((constructor)) void StartLinkWatcherPreload() { std::thread(PointLinkWhenTheWindowIsUp).detach(); }
}  // namespace
