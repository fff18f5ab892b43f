#pragma once
// Page 7: the second output test page; F4 leads to the valve currents of the Chinese set.
#include "service/IoTestPageTables.h"

class COutputTest2Dlg : public CIoLampPageDlg {
public:
    COutputTest2Dlg() : CIoLampPageDlg(kOutputTest2Page) {}
};
