#pragma once
// Page 6: the first output test page of the Chinese set.
#include "service/IoTestPageTables.h"

class COutputTest1Dlg : public CIoLampPageDlg {
public:
    COutputTest1Dlg() : CIoLampPageDlg(kOutputTest1Page) {}
};
