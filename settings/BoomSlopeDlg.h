#pragma once
// Pages 16 and 17: the slopes of the boom drive currents, 28 values of group 7 (bytes 32-87),
// two a line: page 16 the first sixteen, page 17 the last twelve. Values of even rows are at
// most 3000, of odd rows at most 5000. F3 leads from one page to the other while editable.
#include "settings/ParamPageModel.h"

constexpr int BOOM_SLOPE_1_PAGE = 16;
constexpr int BOOM_SLOPE_2_PAGE = 17;
constexpr int BOOM_SLOPE_1_ROWS = 17;  // 0-15, Default 16
constexpr int BOOM_SLOPE_2_ROWS = 13;  // 0-11, Default 12
constexpr int BOOM_SLOPE_1_CAPTIONS = 26;
constexpr int BOOM_SLOPE_2_CAPTIONS = 25;
constexpr DWORD BOOM_SLOPE_EVEN_MAX = 3000;
constexpr DWORD BOOM_SLOPE_ODD_MAX = 5000;

class CBoomSlopeDlg : public CParamPageDlg {
public:
    void Relayout() override;

protected:
    CBoomSlopeDlg(const ParamPageSpec& spec, bool first);
    void OnWaitingStateShown() override;

    bool m_first;
};

class CBoomSlope1Dlg : public CBoomSlopeDlg {
public:
    CBoomSlope1Dlg();
};

class CBoomSlope2Dlg : public CBoomSlopeDlg {
public:
    CBoomSlope2Dlg();
    // Reached only from page 16, already editable: the group's counter keeps counting.
    void OnEnterPage() override;
};
