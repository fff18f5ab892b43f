#pragma once
// Page 4: the first input test page; F5 leads to the wiring drawings of the Chinese set.
#include "service/IoTestPageTables.h"

class CInputTest1Dlg : public CIoLampPageDlg {
public:
    CInputTest1Dlg() : CIoLampPageDlg(kInputTest1Page) {}
};
