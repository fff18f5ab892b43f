#pragma once
// Page 30: the third input test page of the international set (every language but Chinese).
#include "service/IoTestPageTables.h"

class CIntlInputTest3Dlg : public CIntlIoLampPageDlg {
public:
    CIntlInputTest3Dlg() : CIntlIoLampPageDlg(kIntlInputTest3Page) {}
};
