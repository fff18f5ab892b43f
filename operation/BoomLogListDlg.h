#pragma once
// Page 72: the records of one hour, twelve a page; F6 opens a record (page 73).
#include <vector>
#include "operation/BoomMotionLog.h"
#include "operation/BoomLogGridPage.h"

class CBoomLogDetailDlg;

// The slewing angle as the pages show it: bit 15 is the sign, tenths of a degree.
CString FormatRotaryAngle(WORD value);
// Tenths of a degree.
CString FormatTenths(WORD value);

class CBoomLogListDlg : public CBoomLogGridPage {
public:
    explicit CBoomLogListDlg(CBoomLogDetailDlg& detailPage);

    // A new day or hour starts at its first page; the same one changes nothing.
    void SetHour(WORD year, BYTE month, BYTE day, BYTE hour);
    void OnKeyF2() override;
    void OnKeyF6() override;

    BoomLogDay m_day;
    BYTE m_hour = 0;
    DWORD m_firstId = 0;
    std::vector<BoomMotionRecord> m_records;  // the current page's, up to 13

protected:
    unsigned LoadItems() override;
    void LoadPage() override;
    void FillRow(int row, unsigned item) override;

private:
    CBoomLogDetailDlg& m_detailPage;
};
