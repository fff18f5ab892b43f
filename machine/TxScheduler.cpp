// The transmit schedule: which frame the CAN thread sends in this cycle.
//
// Four blocks, each stepping through its own cycle with its own counter. Every block that
// produces a frame overwrites TxFrame, so the last one that fires decides what is sent; a call
// in which none fires leaves TxFrame as it was and the previous frame goes out again.
#include "machine/MachineState.h"

#include "machine/CanGlobals.h"
#include "machine/ParamBlockStore.h"
#include "machine/PumpTestValues.h"

namespace {

// Sent identifiers (with the extended bit).
constexpr DWORD CAN_DISPLAY_STATUS = CanId(0x17, 0x04);
constexpr DWORD CAN_PARAM_STATUS = CanId(0x17, 0x03);
constexpr DWORD CAN_PARAM_STATUS_2 = CanId(0x17, 0x60);
constexpr DWORD CAN_DISPLAY_FLAGS = CanId(0x17, 0x09);
constexpr DWORD CAN_AFFIRM = CanId(0x17, 0x45);
constexpr DWORD CAN_DISPLAY_IDENTITY = CanId(0x13, 0x04);
constexpr DWORD CAN_DISPLAY_VERSION = CanId(0x13, 0x03);
constexpr DWORD CAN_DISPLAY_INFO = CanId(0x13, 0x05);
constexpr DWORD CAN_INITPARAM_MISSING = CanId(0x11, 0x07);
constexpr DWORD CAN_DISPLAY_IDENTITY_B = CanId(0x11, 0xFB);
constexpr DWORD CAN_DISPLAY_VERSION_B = CanId(0x11, 0xF0);
constexpr DWORD CAN_DISPLAY_INFO_B = CanId(0x11, 0xEF);
constexpr DWORD CAN_INITPARAM_A = CanId(0x17, 0x07);
constexpr DWORD CAN_INITPARAM_B = CanId(0x17, 0x08);
constexpr DWORD CAN_INITPARAM_C = CanId(0x17, 0x05);
constexpr DWORD CAN_INITPARAM_CHECK = CanId(0x17, 0x10);
constexpr DWORD CAN_CLOCK_SET = CanId(0x13, 0x02);
constexpr DWORD CAN_DIAG_REQUEST = CanId(0x19, 0x04);
constexpr DWORD CAN_HOLD_COMMAND = CanId(0x17, 0xA0);

constexpr BYTE kIdentityBLimit = 5;

// A block's counter: returns the step to act on and advances, or -1 (and back to 0) for the
// block's empty step after its last frame.
int NextStep(DWORD& counter, DWORD frames)
{
    const DWORD step = counter;
    if (step >= frames) {
        counter = 0;
        return -1;
    }
    counter = step + 1;
    return static_cast<int>(step);
}

// The frames several blocks share.
struct FrameBuilder {
    CMachineState& m;

    void DisplayStatus()
    {
        m.SetTxFrame(CAN_DISPLAY_STATUS, m.ShownDataGroup, m.RequestedPage, m.ParamBlock[1][1], PumpTestActive,
                     CurrentTestKind, MeasuringItem, 0, 0);
    }
    void ParamStatus(DWORD id)
    {
        m.SetTxFrame(id, m.ParamBlock[1][7], m.ParamBlock[3][7], m.ParamBlock[4][7], m.ParamBlock[5][7],
                     m.ParamBlock[6][7], m.ParamBlock[7][7], m.ParamBlock[10][7], m.OperatorCommandFlags);
    }
    void DisplayFlags() { m.SetTxFrame(CAN_DISPLAY_FLAGS, 0, m.ParamBlock[1][72], 0, 0, 0, 0, 0, 0); }
    void Affirm() { m.SetTxFrame(CAN_AFFIRM, 0, 0, 0, 0, 0, 0, 0, m.ParamBlock[9][8]); }
    void Identity(DWORD id) { m.SetTxFrameBytes(id, &m.ParamBlock[1][48]); }
    void Version(DWORD id)
    {
        m.SetTxFrame(id, m.ParamBlock[1][60], m.ParamBlock[1][61], 0, 0, m.ParamBlock[1][58], m.ParamBlock[1][59], 0,
                     0);
    }
    void Info(DWORD id) { m.SetTxFrame(id, m.ParamBlock[1][56], m.ParamBlock[1][57], 0, 0, 0, 0, 0, 0); }
    // Eight block bytes from `first`, copied whole against a store of a u16 or u32 value.
    void Values(DWORD id, int group, int first)
    {
        BYTE data[8];
        ReadParamBytesStable(&m.ParamBlock[group][first], data, 8);
        m.SetTxFrameBytes(id, data);
    }
    // Block bytes at the listed offsets (-1: a zero byte), copied whole in the same way.
    void Gather(DWORD id, int group, const int (&offsets)[8])
    {
        BYTE data[8];
        const Relaxed<BYTE>* block = m.ParamBlock[group];
        CopyParamBytesStable([&] {
            for (int i = 0; i < 8; ++i)
                data[i] = offsets[i] < 0 ? 0 : block[offsets[i]].load();
        });
        m.SetTxFrameBytes(id, data);
    }
};

}  // namespace

void CMachineState::BuildTxFrame()
{
    FrameBuilder f{*this};
    const BYTE shownGroup = ShownDataGroup;
    const BYTE status = DisplayStatus;

    // Block 1, always.
    switch (NextStep(TxStepCommon, 4)) {
    case 0: f.DisplayStatus(); break;
    case 1: f.ParamStatus(CAN_PARAM_STATUS); break;
    case 2: f.ParamStatus(CAN_PARAM_STATUS_2); break;
    case 3: f.DisplayFlags(); break;
    default: break;
    }

    // Block 2: the run page's group, whatever the display status.
    if (shownGroup == 0) {
        switch (NextStep(TxStepGroup0, 7)) {
        case 0: f.DisplayStatus(); break;
        case 1: f.Affirm(); break;
        case 2: f.Identity(CAN_DISPLAY_IDENTITY); break;
        case 3: f.Version(CAN_DISPLAY_VERSION); break;
        case 4: f.Info(CAN_DISPLAY_INFO); break;
        case 5: f.ParamStatus(CAN_PARAM_STATUS); break;
        case 6:  // the missing-file notice goes out once a run
            if (InitParamMissingNotice == 1) {
                InitParamMissingNotice = 0;
                SetTxFrame(CAN_INITPARAM_MISSING, static_cast<BYTE>(2 * InitParamMissing), 0, 0, 0, 0, 0, 0, 0);
            }
            break;
        default: break;
        }
    }

    // Block 3: group 1 shown.
    if (status == DISPLAY_SHOWN && shownGroup == 1) {
        switch (NextStep(TxStepIdentity, 5)) {
        case 0: f.DisplayStatus(); break;
        case 1: f.ParamStatus(CAN_PARAM_STATUS); break;
        case 2: f.Identity(CAN_DISPLAY_IDENTITY); break;
        case 3: f.DisplayFlags(); break;
        case 4:
            if (IdentityBCount < kIdentityBLimit) {
                ++IdentityBCount;
                f.Identity(CAN_DISPLAY_IDENTITY_B);
            }
            break;
        default: break;
        }
    }

    // Block 4: the shown page's group may be sent.
    if (status != DISPLAY_SENDING)
        return;
    switch (shownGroup) {
    case 1:
        switch (NextStep(TxStepGroup1, 11)) {
        case 0: f.DisplayStatus(); break;
        case 1: f.ParamStatus(CAN_PARAM_STATUS); break;
        case 2: f.Identity(CAN_DISPLAY_IDENTITY); break;
        case 3: f.DisplayFlags(); break;
        case 4: f.Values(CAN_INITPARAM_A, 1, 8); break;
        case 5: f.Gather(CAN_INITPARAM_B, 1, {16, 17, 18, 19, 24, 25, 22, 23}); break;
        case 6: f.Gather(CAN_INITPARAM_C, 1, {26, 27, 20, 21, 28, 29, 30, 31}); break;
        // The three frames to group byte 0x11 go out in the first group-1 cycle of the run only.
        case 7:
            if (!IdentityBSent)
                f.Identity(CAN_DISPLAY_IDENTITY_B);
            break;
        case 8:
            if (!IdentityBSent)
                f.Version(CAN_DISPLAY_VERSION_B);
            break;
        case 9:
            if (!IdentityBSent)
                f.Info(CAN_DISPLAY_INFO_B);
            IdentityBSent = 1;
            break;
        case 10:
            f.Gather(CAN_INITPARAM_CHECK, 1, {-1, -1, -1, -1, -1, -1, 86, 87});
            break;
        default: break;
        }
        break;

    case 3: {
        const int step = NextStep(TxStepGroup3, 13);
        if (step == 0)
            f.DisplayStatus();
        else if (step == 1)
            f.ParamStatus(CAN_PARAM_STATUS);
        else if (step == 2)
            f.Gather(CanId(0x17, 0x21), 3, {4, 5, -1, -1, -1, -1, -1, 15});
        else if (step == 3)
            f.Gather(CAN_CLOCK_SET, 3, {8, 9, 10, 11, 12, 13, 14, -1});
        else if (step >= 4 && step <= 11)  // 0x22 .. 0x29
            f.Values(CanId(0x17, static_cast<BYTE>(0x22 + step - 4)), 3, 16 + 8 * (step - 4));
        else if (step == 12)
            f.Values(CanId(0x17, 0x2F), 3, 88);
        break;
    }

    case 4: {
        const int step = NextStep(TxStepGroup4, 8);
        if (step == 0)
            f.DisplayStatus();
        else if (step == 1)
            f.ParamStatus(CAN_PARAM_STATUS);
        else if (step >= 2 && step <= 5)  // 0x2A .. 0x2D
            f.Values(CanId(0x17, static_cast<BYTE>(0x2A + step - 2)), 4, 8 + 8 * (step - 2));
        else if (step == 6)
            f.Values(CanId(0x17, 0x2E), 4, 48);
        else if (step == 7)
            f.Gather(CanId(0x17, 0x49), 4, {56, 57, 76, 77, 58, 59, -1, -1});
        break;
    }

    case 5:
    case 6:
    case 7: {
        // Valve current groups: status frames, then seven value frames.
        static constexpr BYTE kFirstMessage[3] = {0x30, 0x70, 0x37};
        DWORD& counter = shownGroup == 5 ? TxStepGroup5 : shownGroup == 6 ? TxStepGroup6 : TxStepGroup7;
        const int step = NextStep(counter, 10);
        if (step == 0)
            f.DisplayStatus();
        else if (step == 1)
            f.ParamStatus(CAN_PARAM_STATUS);
        else if (step == 2)
            f.ParamStatus(CAN_PARAM_STATUS_2);
        else if (step >= 3) {
            const int k = step - 3;
            f.Values(CanId(0x17, static_cast<BYTE>(kFirstMessage[shownGroup - 5] + k)), shownGroup, 32 + 8 * k);
        }
        break;
    }

    case 9:
        switch (NextStep(TxStepGroup9, 2)) {
        case 0: f.DisplayStatus(); break;
        case 1: f.Affirm(); break;
        default: break;
        }
        break;

    case 10:
        switch (NextStep(TxStepGroup10, 3)) {
        case 0: f.DisplayStatus(); break;
        case 1: f.ParamStatus(CAN_PARAM_STATUS); break;
        case 2: f.Values(CanId(0x17, 0x44), 10, 8); break;
        default: break;
        }
        break;

    case 11:
        SetTxFrame(CAN_DIAG_REQUEST, 11, 0, 0, 0, 0, 0, 0, 0);
        break;

    case 13:
        SetTxFrameBytes(CAN_HOLD_COMMAND, &ParamBlock[13][0]);
        break;

    default:
        break;
    }
}
