#pragma once
// Pages 12 and 13 (fast mode, group 5) and 14 and 15 (slow mode, group 6): the drive current
// range of each boom motion. A line holds the motion's two range values, edited as five digits,
// and the live current the controller reports for it, which keeps moving while the page edits.
// The two pages of a mode edit one block (bytes 32-63 on the first, 64-87 on the second) and
// lead to each other with F3.
#include "settings/ParamPageModel.h"

constexpr int BOOM_RANGE_FAST_1_PAGE = 12;
constexpr int BOOM_RANGE_FAST_2_PAGE = 13;
constexpr int BOOM_RANGE_SLOW_1_PAGE = 14;
constexpr int BOOM_RANGE_SLOW_2_PAGE = 15;

// First page of a mode: readouts 0-7, range values 8-23, Default 24.
constexpr int BOOM_RANGE_1_ROWS = 25;
constexpr int BOOM_RANGE_1_LINES = 8;
constexpr int BOOM_RANGE_1_CAPTIONS = 34;  // 28: the unit note, 33: the waiting line
// Second page: readouts 0-5, range values 6-17, Default 18.
constexpr int BOOM_RANGE_2_ROWS = 19;
constexpr int BOOM_RANGE_2_LINES = 6;
constexpr int BOOM_RANGE_2_CAPTIONS = 31;  // 25: the waiting line
constexpr DWORD BOOM_RANGE_MAX = 65000;

class CBoomRangeDlg : public CParamPageDlg {
public:
    void Relayout() override;
    bool IsFirstPage() const { return m_first; }

protected:
    CBoomRangeDlg(const ParamPageSpec& spec, bool first, bool copiesBlock);
    void RefreshWhileWaiting() override;
    void RefreshWhileEditable() override;
    void BeforeTurningEditable() override;
    void OnWaitingStateShown() override;
    // Bytes 8 to 91 of the group's received values into its block, all of them.
    void CopyReceivedBlock();

private:
    bool m_first;
    bool m_copiesBlock;
};

class CBoomRangeFast1Dlg : public CBoomRangeDlg {
public:
    CBoomRangeFast1Dlg();
    using CBoomRangeDlg::CopyReceivedBlock;
};
class CBoomRangeFast2Dlg : public CBoomRangeDlg {
public:
    CBoomRangeFast2Dlg();
    using CBoomRangeDlg::CopyReceivedBlock;
};
class CBoomRangeSlow1Dlg : public CBoomRangeDlg {
public:
    CBoomRangeSlow1Dlg();
};
class CBoomRangeSlow2Dlg : public CBoomRangeDlg {
public:
    CBoomRangeSlow2Dlg();
};
