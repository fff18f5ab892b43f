#pragma once
// Page 36: the machine's variants (items 21 to 26), its terminal number (item 27, ten digits) and
// the display identity and versions (items 28 to 30, shown only).
#include "settings/InitParamWizard.h"

class CInitParamPage3Dlg : public CInitParamWizardPage {
public:
    CInitParamPage3Dlg();
};
