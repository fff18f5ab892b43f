#pragma once
// Page 38 (group 10), reached by F3 from page 10 and always waiting first: stop-pumping and fan
// temperatures, the cab pedal throttle switch, the water-pump and accumulator energising times
// and the anti-blocking pipe pressure.
#include "settings/ParamPageModel.h"

constexpr int PARAM_PAGE_38 = 38;
constexpr int PAGE38_ROWS = 7;  // 0-5, Default 6
constexpr int PAGE38_CAPTIONS = 7;  // 6: the waiting line
constexpr int PAGE38_DEFAULT_ROW = 6;
constexpr int PAGE38_PEDAL_ROW = 2;

class CParamPage38Dlg : public CParamPageDlg {
public:
    CParamPage38Dlg();

    void Relayout() override;
    void OnEnterPage() override;

protected:
    bool RowText(int row, BYTE editing, CString& text) const override;
    void StepChoice(int row) override;
    void OnRestoreTimerRows() override;
    void OnWaitingStateShown() override;
};
