#pragma once
// Page 31: the fourth input test page of the international set (every language but Chinese).
#include "service/IoTestPageTables.h"

class CIntlInputTest4Dlg : public CIntlIoLampPageDlg {
public:
    CIntlInputTest4Dlg() : CIntlIoLampPageDlg(kIntlInputTest4Page) {}
};
