#pragma once
// Page 1, the wizard's first page: chassis, engine, water pump, remote control, hydraulics
// (items 1 to 10).
#include "settings/InitParamWizard.h"

class CInitParamPage1Dlg : public CInitParamWizardPage {
public:
    CInitParamPage1Dlg();
};
