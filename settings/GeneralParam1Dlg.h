#pragma once
// Page 9, the general parameters (group 3), second page of the chain 44, 9, 10: two options,
// a mode choice with its own limit row, the controller's counter with its "Reset" command, and
// limits in units and in tenths.
#include "settings/ParamPageModel.h"

constexpr int PARAM_PAGE_9 = 9;
constexpr int PAGE9_ROWS = 13;      // 0-11, Default 12
constexpr int PAGE9_CAPTIONS = 13;  // 12: the waiting line
constexpr int PAGE9_DEFAULT_ROW = 12;

class CGeneralParam1Dlg : public CParamPageDlg {
public:
    CGeneralParam1Dlg();

    void Relayout() override;

protected:
    int NextRow(int row) const override;
    bool RowText(int row, BYTE editing, CString& text) const override;
    void OnRowDrawn(int row) override;
    void StepChoice(int row) override;
    void OnRestoreTimerRows() override;
    void RefreshWhileEditable() override {}  // the counter readout keeps its last value
};
