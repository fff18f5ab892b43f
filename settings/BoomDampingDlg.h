#pragma once
// Page 41, the boom damping (group 4): the damping switch and its current level, the set-zero
// command, the start displacement and the dead zone, the boom length and the turntable buffer.
#include "settings/ParamPageModel.h"

constexpr int BOOM_DAMPING_PAGE = 41;
constexpr int BOOM_DAMPING_ROWS = 8;      // 0-6, Default 7
constexpr int BOOM_DAMPING_CAPTIONS = 8;  // 7: the waiting line
constexpr int BOOM_DAMPING_DEFAULT_ROW = 7;
constexpr int BOOM_DAMPING_SET_ZERO_ROW = 2;

class CBoomDampingDlg : public CParamPageDlg {
public:
    CBoomDampingDlg();

    void Relayout() override;
    void OnEnterPage() override;
    void OnKeyF4() override;

protected:
    bool RowText(int row, BYTE editing, CString& text) const override;
    void StepChoice(int row) override;
    void SetRowFaces(int row) override;
    void OnWaitingStateShown() override;
};
