#pragma once
// Page 28: the first input test page, with the small red cell of line 11 of the international set (every language but Chinese).
#include "service/IoTestPageTables.h"

class CIntlInputTest1Dlg : public CIntlIoLampPageDlg {
public:
    CIntlInputTest1Dlg() : CIntlIoLampPageDlg(kIntlInputTest1Page) {}
};
