// The two stream devices, the CAN thread and the key thread.
#include "machine/MachineState.h"

#include "machine/LittleEndian.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Wnd.h"

namespace {

constexpr DWORD kCanCycleMs = 5;
constexpr DWORD kCyclicByteCount = 8;      // the driver's count for the cyclic read and write
constexpr DWORD kImmediateByteCount = 12;  // the immediate acknowledgement
constexpr DWORD kKeyStateBytes = 4;
constexpr DWORD kKeyIdleMs = 100;
constexpr DWORD kKeyFailedMs = 2000;

bool IsOpen(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

void FillFrame(CAN_FRAME& frame, DWORD id, BYTE d0, BYTE d1, BYTE d2, BYTE d3, BYTE d4, BYTE d5, BYTE d6, BYTE d7)
{
    frame.SetId(id);
    const BYTE data[8] = {d0, d1, d2, d3, d4, d5, d6, d7};
    for (int i = 0; i < 8; ++i)
        frame.Data[i] = data[i];
}

// A handle an earlier open left behind is closed before the device is opened again.
void CloseFormerHandle(Relaxed<HANDLE>& slot)
{
    HANDLE old = slot;
    if (old != nullptr) {
        if (old != INVALID_HANDLE_VALUE)
            CloseHandle(old);
        slot = nullptr;
    }
}

}  // namespace

int CMachineState::OpenCanDevice()
{
    CloseFormerHandle(CanHandle);
    HANDLE handle = CreateFile(L"CAN1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFile(L"CAN1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    CanHandle = handle;
    if (handle == INVALID_HANDLE_VALUE) {
        MessageBox(nullptr, L"OPEN THE CAN BUS ERROR!", L"Error", MB_ICONSTOP);
        return 0;
    }
    return 1;
}

int CMachineState::OpenKeyDevice()
{
    CloseFormerHandle(KeyHandle);
    HANDLE handle = CreateFile(L"KEY1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    KeyHandle = handle;
    if (handle == INVALID_HANDLE_VALUE) {
        MessageBox(nullptr, L"OPEN THE KEYBOARD ERROR!", L"Error", MB_ICONSTOP);
        return 0;
    }
    return 1;
}

void CMachineState::SetTxFrame(DWORD id, BYTE d0, BYTE d1, BYTE d2, BYTE d3, BYTE d4, BYTE d5, BYTE d6, BYTE d7)
{
    FillFrame(TxFrame, id, d0, d1, d2, d3, d4, d5, d6, d7);
}

void CMachineState::SetTxFrameBytes(DWORD id, const BYTE* data)
{
    TxFrame.SetId(id);
    for (int i = 0; i < 8; ++i)
        TxFrame.Data[i] = data[i];
}

void CMachineState::SetTxFrameBytes(DWORD id, const Relaxed<BYTE>* data)
{
    TxFrame.SetId(id);
    for (int i = 0; i < 8; ++i)
        TxFrame.Data[i] = data[i];
}

BOOL CMachineState::SendCanFrameNow(DWORD id, BYTE d0, BYTE d1, BYTE d2, BYTE d3, BYTE d4, BYTE d5, BYTE d6, BYTE d7)
{
    CAN_FRAME frame;
    FillFrame(frame, id, d0, d1, d2, d3, d4, d5, d6, d7);
    DWORD written = 0;
    return WriteFile(CanHandle, &frame, kImmediateByteCount, &written, nullptr);
}

void CMachineState::RunCanCycle()
{
    HANDLE can = CanHandle;
    // Everything the driver holds is decoded before the one frame of this cycle goes out.
    DWORD count = 0;
    ReadFile(can, &RxFrame, kCyclicByteCount, &count, nullptr);
    while (count > 0) {
        DecodeCanFrame();
        count = 0;
        ReadFile(can, &RxFrame, kCyclicByteCount, &count, nullptr);
    }
    // A cycle in which the schedule chose nothing sends the previous frame again.
    BuildTxFrame();
    DWORD written = 0;
    WriteFile(can, &TxFrame, kCyclicByteCount, &written, nullptr);
}

DWORD CMachineState::CanThreadProc(LPVOID parameter)
{
    auto* self = static_cast<CMachineState*>(parameter);
    if (!self || self->CanHandle.load() == INVALID_HANDLE_VALUE)
        return 0;
    while (self->CanHandle.load() != INVALID_HANDLE_VALUE) {
        self->RunCanCycle();
        Sleep(kCanCycleMs);
    }
    return 0;
}

DWORD CMachineState::RunKeyStep(DWORD& lastState)
{
    BYTE bytes[kKeyStateBytes] = {};
    DWORD count = 0;
    HANDLE keys = KeyHandle;
    // A short read is no key state; it counts as a failed read.
    if (!IsOpen(keys) || !ReadFile(keys, bytes, kKeyStateBytes, &count, nullptr) || count < kKeyStateBytes)
        return kKeyFailedMs;
    const DWORD state = GetU32(bytes);
    if (state == lastState)
        return kKeyIdleMs;
    // Without a target the change stays pending and is posted once a target exists.
    HWND target = KeyTargetWnd;
    if (!target)
        return kKeyIdleMs;
    lastState = state;
    PostMessage(target, WM_KEYSTATE, static_cast<WPARAM>(state), static_cast<LPARAM>(count));
    return 0;
}

DWORD CMachineState::KeyThreadProc(LPVOID parameter)
{
    auto* self = static_cast<CMachineState*>(parameter);
    if (!self)
        return 0;
    DWORD lastState = KEYCODE_NONE;
    for (;;) {
        DWORD pause = self->RunKeyStep(lastState);
        if (pause)
            Sleep(pause);
    }
}
