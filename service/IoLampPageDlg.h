#pragma once
// The input/output test pages: every lamp shows one bit of data group 2 as the controller
// reports its digital inputs (bytes 8 to 14) and outputs (bytes 16 to 23). One engine; each of
// the eleven page classes is its table (IoTestPageTables.cpp): first bit, captions, highlighted
// rows, keys, control ids and the shadow bytes it owns.
//
// The last drawn state of every bit is kept in ParamBlock[2][8..21], at the received bytes'
// positions (group 2's block is never sent). Pages 28/29, 30/31 and 32/33 share bytes 9, 12 and
// 17: the first page of a pair owns bits 0 to 2, the second bits 3 to 7.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr UINT IO_TEST_TEMPLATE = 102;
constexpr int IO_TEST_DATA_GROUP = 2;
constexpr int IO_TEST_ROW_MEMBERS = 30;
constexpr int IO_TEST_LAMP_MEMBERS = 22;
constexpr int IO_TEST_MARK_ROW = 11;  // page 28's red cell, row base + 11

enum class LampSet : BYTE {
    Chinese,        // pages 4 to 7, Language 0: built-in captions, two columns
    International,  // pages 28 to 34: texts from the tables, one column of 11
};

// Bits of one shadow byte that a page stores.
struct LampShadowPart {
    int byte = 0;
    BYTE mask = 0;
};

struct IoLampPageSpec {
    int page;
    LampSet set;
    const wchar_t* title;     // Chinese set only
    int firstByte;            // of data group 2
    int firstBit;
    int lampCount;
    const wchar_t* const* captions;  // Chinese set: lampCount built-in captions
    unsigned highlightedRows;  // bit n: row n on light blue
    int keyPages[SOFT_KEYS];   // RequestedPage of F1 to F6, 0 none
    const wchar_t* keyFaces[SOFT_KEYS];  // Chinese set; the international set reads its table
    int titleId, rowId, lampId, keyId;
    LampShadowPart shadow[3];
    bool markCell;  // page 28: line 11 as a small red cell over the start of row 10
};

// The four bytes from byte `first` of a group, as one little-endian value, built byte by byte
// (the lamp pages start at odd offsets).
DWORD LampSnapshot(const Relaxed<BYTE>* bytes, int first);
// Bit of lamp n of a page whose first bit is `firstBit` of the snapshot's first byte.
bool LampBitOf(DWORD snapshot, int firstBit, int lamp);

class CIoLampPageDlg : public CDialog {
public:
    explicit CIoLampPageDlg(const IoLampPageSpec& spec);
    ~CIoLampPageDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_lblTitle;
    CColorLabel m_lblRows[IO_TEST_ROW_MEMBERS];
    CColorLabel m_lblLamps[IO_TEST_LAMP_MEMBERS];
    CColorLabel m_lblKeys[SOFT_KEYS];
    int m_nDataGroup;

    BOOL OnInitDialog() override;
    void Relayout();
    // Redraws the lamps whose bit changed since the last call, then brings the shadow up to date.
    void RefreshLamps();
    // The language routine: the Chinese set shows the received bits at once; the international
    // set is laid out again in the new language, every lamp off until its next entry.
    void RedrawAllLamps();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

    const IoLampPageSpec& Spec() const { return m_spec; }

protected:
    // Every lamp from the received bits, whatever the shadow held.
    void ShowReceivedBits();
    DECLARE_MESSAGE_MAP()

private:
    DWORD TakeSnapshot() const;
    DWORD ShadowSnapshot() const;
    void StoreShadow(DWORD snapshot);
    void SetLamp(int lamp, bool on);

    const IoLampPageSpec& m_spec;
};

// The international pages also prepare themselves on every entry.
class CIntlIoLampPageDlg : public CIoLampPageDlg {
public:
    using CIoLampPageDlg::CIoLampPageDlg;
    void OnEnterPage() { ShowReceivedBits(); }
};
