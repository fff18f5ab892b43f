#pragma once
// A parameter page of group 3 on the screen, with helpers that press its keys the way a user
// does: move the cursor with F6, type a number digit by digit with F5 and F4.
#include <memory>
#include <string>
#include "settings/GeneralParam1Dlg.h"
#include "settings/ParamPage44Dlg.h"
#include "settings/PumpingParamDlg.h"
#include "tests/settings/SettingsTestSupport.h"

// The controller's group 3 as the tests send it: every row of pages 44, 9 and 10 in range.
inline void FillControllerGroup3()
{
    auto put16 = [](int at, int value) {
        theMachineState.RxData[3][at] = static_cast<BYTE>(value);
        theMachineState.RxData[3][at + 1] = static_cast<BYTE>(value >> 8);
    };
    put16(4, 680);
    put16(16, 12000);
    put16(18, 45000);
    put16(20, 1200);
    put16(32, 40000);
    put16(34, 15000);
    put16(76, 10000);
    put16(78, 50000);
    put16(88, 8000);
    put16(90, 48000);
    put16(92, 9000);
    put16(94, 52000);
    for (int r = 0; r < 20; ++r)
        put16(36 + 2 * r, 2000 + 1500 * r);
    theMachineState.RxData[3][15] = 1;
    theMachineState.RxData[3][22] = 12;
    theMachineState.RxData[3][23] = 14;
    theMachineState.RxData[3][24] = 0xD2;  // 1234
    theMachineState.RxData[3][25] = 0x04;
    theMachineState.RxData[3][28] = 150;   // 15.0
    theMachineState.RxData[3][7] = 0x14;   // bits 2 and 4
}

class ParamPageFixture : public SettingsPageFixture {
protected:
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        theMachineState.ParamBlock[1][11] = 0x01;  // wizard item 10: page 10's first item set
    }
    void TearDown() override
    {
        page.reset();
        SettingsPageFixture::TearDown();
    }
    CParamPageDlg& Make(int number)
    {
        switch (number) {
        case 44: page = std::make_unique<CParamPage44Dlg>(); break;
        case 9: page = std::make_unique<CGeneralParam1Dlg>(); break;
        default: page = std::make_unique<CPumpingParamDlg>(); break;
        }
        EXPECT_TRUE(page->Create(102, nullptr));
        page->ShowWindow(SW_SHOW);
        return *page;
    }
    // As the switcher shows the page, then waiting ticks until it is editable.
    void EnterAndWaitForValues(int number)
    {
        theMachineState.RequestedPage = static_cast<BYTE>(number);
        theMachineState.DisplayStatus = DISPLAY_SHOWN;
        page->OnEnterPage();
        Tick();
        Group3FrameCount = 9;
        Tick();
        ASSERT_EQ(page->EditEnabled, 1);
    }
    CParamPageDlg& Open(int number)
    {
        FillControllerGroup3();
        Make(number);
        EnterAndWaitForValues(number);
        return *page;
    }
    void Tick() { page->SendMessage(WM_TIMER, 1, 0); }
    void Press(BYTE code, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Key(*page, code);
    }
    bool GoToRow(int row)
    {
        for (int guard = 0; guard < 40 && page->CursorRow != row; ++guard)
            Press(KEYCODE_F6);
        return page->CursorRow == row;
    }
    // Types the digits under the cursor (the row's cursor digits, most significant first).
    void Type(const std::string& digits)
    {
        const ParamRow& row = page->m_rows[static_cast<size_t>(page->CursorRow)];
        const int cursorDigits = row.cursorDigits > 0 ? row.cursorDigits : row.item.Digits;
        const int first = row.item.FirstDigit + row.item.Digits - cursorDigits;
        for (int c = 0; c < static_cast<int>(digits.size()); ++c) {
            const int want = digits[static_cast<size_t>(c)] - '0';
            const int have = page->Digits[first + c];
            Press(KEYCODE_F5, (want - have + 10) % 10);
            Press(KEYCODE_F4);
        }
    }
    BYTE Status() const { return theMachineState.ParamBlock[3][PARAM_STATUS_BYTE]; }
    DWORD Value(int row) const { return page->RowValue(row); }
    CString Cell(int row) const { return page->m_values[row].m_strText; }

    std::unique_ptr<CParamPageDlg> page;
};
