#pragma once
// Page 2: the fitted options (items 11 to 19) and the country code (item 20, three digits).
#include "settings/InitParamWizard.h"

class CInitParamPage2Dlg : public CInitParamWizardPage {
public:
    CInitParamPage2Dlg();
};
