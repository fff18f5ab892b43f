#pragma once
// Page 10, the pumping parameters (group 3), last page of the chain 44, 9, 10: twenty u16
// values in two item sets, of which the initial parameters (wizard item 10) choose one; the
// other set is shown grey with zeros and never drawn.
#include "settings/ParamPageModel.h"

constexpr int PARAM_PAGE_10 = 10;
constexpr int PAGE10_ROWS = 21;      // 0-19, Default 20
constexpr int PAGE10_CAPTIONS = 19;  // 10 and 18: the frames of the two parts
constexpr int PAGE10_DEFAULT_ROW = 20;
constexpr int PAGE10_SECOND_SET_FIRST_ROW = 14;

class CPumpingParamDlg : public CParamPageDlg {
public:
    CPumpingParamDlg();

    BYTE ItemSetSecond;  // 1: rows 14 to 19 are active, 0: rows 0 to 13

    void Relayout() override;
    // Activates the item set that wizard item 10 (low nibble of group 1 byte 11) names.
    void SelectItemSet();

protected:
    int NextRow(int row) const override;
    bool RowDrawable(int row) const override;

private:
    bool RowInActiveSet(int row) const;
};
