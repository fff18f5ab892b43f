/*
 * Drives six parameter pages through their window messages, with received data and frame counters
 * set by hand instead of by a controller. Open fills the received blocks, enters a page with a
 * zero count, ticks once, then sets the count and ticks again, which leaves the page waiting or
 * editable. Tick, Press, GoToRow and Type all act on the page that Enter last made current, so a
 * page must be entered before they are used.
 */
#pragma once
// Boom drive current pages (12-17) on the screen of the test process, with keys pressed the
// way a user presses them.
#include <memory>
#include <string>
#include "settings/BoomRangeDlg.h"
#include "settings/BoomSlopeDlg.h"
#include "tests/settings/SettingsTestSupport.h"

inline void PutRx16(int group, int at, int value)
{
    theMachineState.RxData[group][at] = static_cast<BYTE>(value);
    theMachineState.RxData[group][at + 1] = static_cast<BYTE>(value >> 8);
}

// The controller's groups 5, 6 and 7: live currents and parameters all different.
inline void FillControllerCurrentGroups()
{
    // Values run from 508 to 790 and no two are equal, so a word copied from the wrong group or
    // offset is noticed.
    for (int g = 5; g <= 7; ++g)
        for (int at = 8; at <= 90; at += 2)
            PutRx16(g, at, 100 * g + at);
}

class BoomPageFixture : public SettingsPageFixture {
protected:
    void TearDown() override
    {
        for (auto& p : pages)
            p.reset();
        SettingsPageFixture::TearDown();
    }
    static std::unique_ptr<CParamPageDlg> New(int number)
    {
        switch (number) {
        case 12: return std::make_unique<CBoomRangeFast1Dlg>();
        case 13: return std::make_unique<CBoomRangeFast2Dlg>();
        case 14: return std::make_unique<CBoomRangeSlow1Dlg>();
        case 15: return std::make_unique<CBoomRangeSlow2Dlg>();
        case 16: return std::make_unique<CBoomSlope1Dlg>();
        default: return std::make_unique<CBoomSlope2Dlg>();
        }
    }
    // Replaces and destroys the page already in the slot, so references to it end here, and
    // current must be set again through Enter if it pointed there.
    CParamPageDlg& Make(int number)
    {
        auto& slot = pages[static_cast<size_t>(number - 12)];
        slot = New(number);
        EXPECT_TRUE(slot->Create(102, nullptr));
        slot->ShowWindow(SW_SHOW);
        return *slot;
    }
    CParamPageDlg& PageOf(int number) { return *pages[static_cast<size_t>(number - 12)]; }
    static Relaxed<DWORD>& CounterOf(int number)
    {
        if (number <= 13)
            return Group5FrameCount;
        if (number <= 15)
            return Group6FrameCount;
        return Group7FrameCount;
    }
    static int GroupOf(int number) { return number <= 13 ? 5 : number <= 15 ? 6 : 7; }
    // As the switcher shows the page.
    void Enter(int number)
    {
        current = &PageOf(number);
        theMachineState.RequestedPage = static_cast<BYTE>(number);
        current->OnEnterPage();
    }
    // Opened from the menu: waiting, then as many frames as it needs.
    CParamPageDlg& Open(int number, DWORD frames = 9)
    {
        FillControllerCurrentGroups();
        if (!pages[static_cast<size_t>(number - 12)])
            Make(number);
        // A page opened earlier may still be editable; clearing the flag makes it wait for frames
        // again.
        SetEditEnabled(number, 0);
        theMachineState.DisplayStatus = DISPLAY_SHOWN;
        CounterOf(number) = 0;  // page 17 keeps what was counted before
        Enter(number);
        Tick();
        CounterOf(number) = frames;
        Tick();
        return *current;
    }
    void Tick() { current->SendMessage(WM_TIMER, 1, 0); }
    void Press(BYTE code, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Key(*current, code);
    }
    bool GoToRow(int row)
    {
        // The longest round is 17 rows (page 12, rows 8 to 24), so 40 presses pass every reachable
        // row and a readout row ends in false.
        for (int guard = 0; guard < 40 && current->CursorRow != row; ++guard)
            Press(KEYCODE_F6);
        return current->CursorRow == row;
    }
    // The cursor must stand on the row's first digit, since F4 moves one digit on after each
    // entry. F5 adds one and wraps after 9: from 8 to 3 takes (3 - 8 + 10) % 10 = 5 presses.
    void Type(const std::string& digits)
    {
        const ParamRow& row = current->m_rows[static_cast<size_t>(current->CursorRow)];
        for (int c = 0; c < static_cast<int>(digits.size()); ++c) {
            const int want = digits[static_cast<size_t>(c)] - '0';
            const int have = current->Digits[row.item.FirstDigit + c];
            Press(KEYCODE_F5, (want - have + 10) % 10);
            Press(KEYCODE_F4);
        }
    }
    CString Cell(int row) const { return current->m_values[row].m_strText; }

    std::unique_ptr<CParamPageDlg> pages[6];
    CParamPageDlg* current = nullptr;
};
