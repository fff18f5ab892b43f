#pragma once
// Page 33: the second output test page of the international set (every language but Chinese).
#include "service/IoTestPageTables.h"

class CIntlOutputTest2Dlg : public CIntlIoLampPageDlg {
public:
    CIntlOutputTest2Dlg() : CIntlIoLampPageDlg(kIntlOutputTest2Page) {}
};
