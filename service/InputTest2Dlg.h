#pragma once
// Page 5: the second input test page of the Chinese set.
#include "service/IoTestPageTables.h"

class CInputTest2Dlg : public CIoLampPageDlg {
public:
    CInputTest2Dlg() : CIoLampPageDlg(kInputTest2Page) {}
};
