#pragma once
// Page 29: the second input test page of the international set (every language but Chinese).
#include "service/IoTestPageTables.h"

class CIntlInputTest2Dlg : public CIntlIoLampPageDlg {
public:
    CIntlInputTest2Dlg() : CIntlIoLampPageDlg(kIntlInputTest2Page) {}
};
