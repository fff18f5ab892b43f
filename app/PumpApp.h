#pragma once
#include "platform/WinApp.h"

// The display program's application object.
class CPumpApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

extern CPumpApp theApp;
