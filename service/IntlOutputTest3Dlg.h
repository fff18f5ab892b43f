#pragma once
// Page 34: the third output test page; F4 leads to the valve currents of the international set (every language but Chinese).
#include "service/IoTestPageTables.h"

class CIntlOutputTest3Dlg : public CIntlIoLampPageDlg {
public:
    CIntlOutputTest3Dlg() : CIntlIoLampPageDlg(kIntlOutputTest3Page) {}
};
