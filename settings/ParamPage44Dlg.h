#pragma once
// Page 44, the general pumping parameters (group 3): the first page of the chain 44, 9, 10.
// Two framed sections of paired lower and upper limits, each headed by a YES/NO option (bits 4
// and 5 of the status byte), and the pump's strokes per minute as a readout.
#include "settings/ParamPageModel.h"

constexpr int PARAM_PAGE_44 = 44;
constexpr int PAGE44_ROWS = 14;      // 0-12, Default 13
constexpr int PAGE44_CAPTIONS = 18;  // 15: the waiting line, 16 and 17: the frames
constexpr int PAGE44_DEFAULT_ROW = 13;
constexpr int PAGE44_STROKES_ROW = 10;

class CParamPage44Dlg : public CParamPageDlg {
public:
    CParamPage44Dlg();

    BYTE ReducedItemSet;      // 1 from construction until the first full showing
    BYTE StrokesShown;        // byte 23 of group 0 as last drawn
    BYTE OptionDisplayCount;  // waiting ticks that showed the controller's options (3 a run)

    void Relayout() override;
    void OnEnterPage() override;
    void ShowFullItemSet();
    // Rows 0 and 5 as the controller reports the options (bits 4 and 5 of its status byte).
    void ShowOptionStates();

protected:
    void RefreshWhileWaiting() override;
    void BeforeTurningEditable() override;
    void OnMediumTimer() override;
    int NextRow(int row) const override;
    bool RowText(int row, BYTE editing, CString& text) const override;
    void AfterRestoreRequest() override;

private:
    void RefreshGroupValues();
};
