#pragma once
// Page 32: the first output test page of the international set (every language but Chinese).
#include "service/IoTestPageTables.h"

class CIntlOutputTest1Dlg : public CIntlIoLampPageDlg {
public:
    CIntlOutputTest1Dlg() : CIntlIoLampPageDlg(kIntlOutputTest1Page) {}
};
