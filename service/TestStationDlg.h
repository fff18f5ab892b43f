#pragma once
// The two commissioning test stations (boom page 80, pumping page 81): a grid of work
// conditions, each started and ended with F5, their server results and the state of the link
// to the test server. A station is its table of conditions; the base does the rest.
#include <span>

#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/GridListPageDlg.h"

constexpr UINT TEST_STATION_TIMER = 301;
constexpr int TEST_STATION_TEXT_GROUP = 81;
constexpr UINT TEST_STATION_TEMPLATE = 102;
constexpr int LINK_BITMAP_ID = 2810;
constexpr int LINK_LABEL_ID = 2811;
constexpr UINT LINK_BITMAP_CONNECTED = 162;
constexpr UINT LINK_BITMAP_BROKEN = 163;
constexpr BYTE NO_TEST_KIND = 0;
constexpr BYTE NO_PAGE = 0;

struct WorkCondition {
    const wchar_t* label;
    BYTE kind;       // NO_TEST_KIND: recorded by hand
    BYTE startPage;  // NO_PAGE: none
    BYTE detailPage; // F6
};

// The link strip's text and colour for a link state.
struct LinkStripLook {
    const wchar_t* text;
    COLORREF color;
    UINT bitmap;
};
LinkStripLook LinkStripFor(BYTE state);

// The station's value copy of a kind into its test items (all items, persisted), and for the
// motion times a single item (dataId 1 to 14, not persisted).
void CopyBoomFastTimes(BYTE dataId);
void CopyBoomSlowTimes(BYTE dataId);
void CopyStationValues(BYTE kind);
// Page 80's end: the copy, then the kind's upload, on a thread of its own.
void BoomStationUploadThreadProc(BYTE kind);
// Page 81's end: the same on the calling thread.
void UploadPumpStationTest(BYTE kind);

class CTestStationDlg : public CGridListPageDlg {
public:
    CTestStationDlg(int pageNumber, const wchar_t* title, std::span<const WorkCondition> rows,
                    std::span<const int> columnWidths, BYTE& selectedRow);

    BOOL OnInitDialog() override;
    void FillPage() override;
    void OnKeyF2() override;
    void OnKeyF3() override;
    void OnKeyF4() override;
    void OnKeyF5() override;
    void OnKeyF6() override;
    void UpdateConditionKeys();
    void SetLinkStrip(BYTE state);

    CStatic m_linkBitmap;
    CColorLabel m_linkLabel;

protected:
    // How the end of a condition of this station goes on (upload, page).
    virtual void EndCondition(int row) = 0;
    virtual int OtherStation() const = 0;
    virtual bool RemembersShownState() const { return false; }
    virtual bool LinkStripOnActivate() const { return false; }
    virtual bool LinkStripOnTimer() const { return false; }

    void ShowResult(int row, BYTE result, DWORD time, bool yearCheck);
    int RowOfKind(BYTE kind) const;

    afx_msg LRESULT OnLinkData(WPARAM kind, LPARAM result);
    afx_msg LRESULT OnLinkState(WPARAM state, LPARAM);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    int m_nPageNumber;
    const wchar_t* m_titleText;
    std::span<const WorkCondition> m_rows;
    std::span<const int> m_widths;
    BYTE& m_selectedRow;
    BYTE m_shownLinkState = 0;
    CBitmap m_bmConnected;
    CBitmap m_bmBroken;
};

class CBoomStationDlg : public CTestStationDlg {
public:
    CBoomStationDlg();
    BOOL OnInitDialog() override;

protected:
    void EndCondition(int row) override;
    int OtherStation() const override { return 81; }
    bool LinkStripOnActivate() const override { return true; }
};

class CPumpStationDlg : public CTestStationDlg {
public:
    CPumpStationDlg();
    void FillPage() override;

protected:
    void EndCondition(int row) override;
    int OtherStation() const override { return 80; }
    bool RemembersShownState() const override { return true; }
    bool LinkStripOnTimer() const override { return true; }
};

extern BYTE BoomStationRow;
extern BYTE PumpStationRow;
