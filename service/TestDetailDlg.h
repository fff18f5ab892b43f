#pragma once
// The commissioning test's detail pages (84 to 93): the items of one test kind with their
// values and the server's results. A page is its grid table; the motion-time pages (90, 91)
// also measure single items, page 86 shows the water-pumping records one per screen.
#include <span>
#include <vector>

#include "machine/PumpTestValues.h"
#include "ui/GridListPageDlg.h"

constexpr UINT DETAIL_REFILL_TIMER = 301;
constexpr UINT DETAIL_LIVE_TIMER = 201;
constexpr UINT DETAIL_LIVE_MS = 1337;

// One cell of a detail grid: the item's value (with a unit) and where its result goes.
struct DetailCell {
    BYTE row;
    BYTE valueCol;   // 0-based grid column
    BYTE dataId;
    BYTE resultCol;  // 0: coloured value instead of a result cell
    const wchar_t* unit;
};

struct DetailPageSpec {
    int page;
    BYTE kind;
    const wchar_t* title;
    int returnPage;
    std::span<const wchar_t* const> headers;
    std::span<const int> widths;
    std::span<const wchar_t* const> rowLabels;
    std::span<const DetailCell> cells;
    size_t minItems;
    bool greenLabels;
};

class CTestDetailDlg : public CGridListPageDlg {
public:
    explicit CTestDetailDlg(const DetailPageSpec& spec);
    BOOL OnInitDialog() override;
    void FillPage() override;
    void OnKeyF2() override;
    void OnKeyF3() override {}
    void OnKeyF4() override {}
    void OnKeyF5() override {}
    void OnKeyF6() override {}

protected:
    virtual void OnRefillTimer() { FillPage(); }
    // The live measurement (pages 84, 85): shown every DETAIL_LIVE_MS while the page's kind
    // runs and the page is the one requested; the timer ends itself otherwise.
    bool LiveRunning() const;
    void StartLiveWhileRunning();
    virtual void OnLiveTimer();
    virtual void ShowLive() {}
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    const DetailPageSpec& m_spec;
};

// Pages 90 and 91: the motion times, measured one item at a time.
class CBoomTimeDlg : public CTestDetailDlg {
public:
    CBoomTimeDlg(const DetailPageSpec& spec, Relaxed<WORD> (&times)[MOTION_TIME_ITEMS], void (*copy)(BYTE),
                 BYTE& row, BYTE& col);
    BOOL OnInitDialog() override;
    void OnKeyF3() override;
    void OnKeyF4() override;
    void OnKeyF5() override;
    void UpdateMeasureKey();

protected:
    void OnRefillTimer() override;
    void OnLiveTimer() override;
    int SelectedItem() const;
    void Select();

    Relaxed<WORD> (&m_times)[MOTION_TIME_ITEMS];
    void (*m_copy)(BYTE);
    BYTE& m_row;
    BYTE& m_col;
};

class CBoomFastTimeDlg : public CBoomTimeDlg {
public:
    CBoomFastTimeDlg();
};
class CBoomSlowTimeDlg : public CBoomTimeDlg {
public:
    CBoomSlowTimeDlg();
};

// Page 86: the water-pumping records, one a screen.
class CWaterLogDlg : public CTestDetailDlg {
public:
    CWaterLogDlg();
    BOOL OnInitDialog() override;
    void FillPage() override;
    void OnKeyF3() override;
    void OnKeyF4() override;
    virtual void ReloadLog();

protected:
    void OnRefillTimer() override { ReloadLog(); }
    std::vector<WaterLogRecord> m_log;
};

// Page 84: the relief valve pressures, live while kind 7 runs.
class CHydraulicAdjust1Dlg : public CTestDetailDlg {
public:
    CHydraulicAdjust1Dlg();

protected:
    void OnRefillTimer() override;
    void ShowLive() override;
};
// Page 85: the pump and mixer pressures, live while kind 8 runs, measured a row at a time.
class CHydraulicAdjust2Dlg : public CTestDetailDlg {
public:
    CHydraulicAdjust2Dlg();
    void OnKeyF3() override;
    void OnKeyF4() override;

protected:
    void OnRefillTimer() override;
    void ShowLive() override;
    void ShowMeasureKeys();
};
// The pages without measuring: 87, 88, 89, 92, 93.
class CMainPumpParamDlg : public CTestDetailDlg {
public:
    CMainPumpParamDlg();
    void OnKeyF3() override;
    void OnKeyF4() override;

protected:
    void OnRefillTimer() override;
};
class CHydrReversingParamDlg : public CTestDetailDlg {
public:
    CHydrReversingParamDlg();
    void OnKeyF3() override;

protected:
    void OnRefillTimer() override;
};
class CElecReversingParamDlg : public CTestDetailDlg {
public:
    CElecReversingParamDlg();
    void OnKeyF3() override;

protected:
    void OnRefillTimer() override;
};
class CBoomFastPwmDlg : public CTestDetailDlg {
public:
    CBoomFastPwmDlg();
};
class CBoomSlowPwmDlg : public CTestDetailDlg {
public:
    CBoomSlowPwmDlg();
};
