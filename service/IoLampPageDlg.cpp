/*
 * Lays out a lamp test page from its spec and keeps the lamps in step with the received bits. One
 * class serves both sets: the Chinese one in two columns with built-in texts, the international
 * one in a single column with texts looked up by line. On each fast tick four received bytes are
 * compared with their shadow in ParamBlock, only lamps whose bit differs are repainted, and the
 * shadow is then brought up to date.
 */
#include "service/IoLampPageDlg.h"

#include "service/ServicePage.h"

namespace {

constexpr COLORREF kLampBlue = 0xFF0000;
constexpr COLORREF kHighlightBlue = 0xFF8080;

constexpr LabelLook kLampLook{.back = LABEL_WHITE, .marginX = 2, .marginY = 2, .shape = LABEL_SHAPE_LAMP_OFF,
                              .arrow = kLampBlue};
constexpr LabelLook kRowLook{.back = LABEL_BLACK, .marginX = 4, .align = LABEL_ALIGN_LEFT,
                             .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
constexpr LabelLook kMarkLook{.text = LABEL_RED, .back = LABEL_BLACK, .borderColor = LABEL_BLACK, .marginX = 1,
                              .marginY = 2, .align = LABEL_ALIGN_LEFT, .fontChinese = FONT_SONG_28,
                              .fontOther = FONT_SONG_28};
constexpr LabelLook kChineseTitleLook = kTitleLook;
constexpr LabelLook kIntlTitleLook{.back = 0x0B02ED, .borderColor = 0x0B02ED, .erase = 0, .fontChinese = FONT_HEI_36,
                                   .fontOther = FONT_HEI_32, .raise = true};

}  // namespace

// The byte at first becomes bits 0 to 7, so 01 00 80 00 gives 0x00800001; first + 3 must still be
// inside the array. The bytes are loaded one by one, so they are not guaranteed to belong to the
// same moment.
DWORD LampSnapshot(const Relaxed<BYTE>* bytes, int first)
{
    return static_cast<DWORD>(bytes[first].load()) | static_cast<DWORD>(bytes[first + 1].load()) << 8 |
           static_cast<DWORD>(bytes[first + 2].load()) << 16 | static_cast<DWORD>(bytes[first + 3].load()) << 24;
}

// firstBit + lamp must stay below 32. With firstBit 4, lamp 6 is bit 10, that is bit 2 of the
// second byte.
bool LampBitOf(DWORD snapshot, int firstBit, int lamp) { return ((snapshot >> (firstBit + lamp)) & 1u) != 0; }

BEGIN_MESSAGE_MAP(CIoLampPageDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CIoLampPageDlg::OnKey)
END_MESSAGE_MAP()

CIoLampPageDlg::CIoLampPageDlg(const IoLampPageSpec& spec)
    : CDialog(IO_TEST_TEMPLATE),
      m_nTextGroup(spec.set == LampSet::International ? spec.page : 0),
      m_nDataGroup(IO_TEST_DATA_GROUP),
      m_spec(spec)
{
}

CIoLampPageDlg::~CIoLampPageDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CIoLampPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(m_spec.page);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CIoLampPageDlg::Relayout()
{
    const bool chinese = m_spec.set == LampSet::Chinese;

    LabelSpec title{m_spec.titleId, chinese ? Pixels(240, 2, 440, 46) : Pixels(210, 2, 540, 46),
                    chinese ? kChineseTitleLook : kIntlTitleLook,
                    chinese ? FixedText(m_spec.title) : TitleText(0)};
    CreatePageLabel(this, m_lblTitle, title, m_nTextGroup);

    if (m_spec.markCell) {
        const LabelSpec mark{m_spec.rowId + IO_TEST_MARK_ROW, Design(16, 159, 9, 10), kMarkLook,
                             LineText(IO_TEST_MARK_ROW, 0)};
        CreatePageLabel(this, m_lblRows[IO_TEST_MARK_ROW], mark, m_nTextGroup);
    }
    // Captions from the last to the first.
    for (int n = m_spec.lampCount - 1; n >= 0; --n) {
        LabelSpec row;
        row.id = m_spec.rowId + n;
        row.look = kRowLook;
        if ((m_spec.highlightedRows >> n) & 1u)
            row.look.back = kHighlightBlue;
        if (chinese) {
            const int r = n / 2;
            row.rect = Design(n % 2 == 0 ? 15 : 112, 18 + 14 * r, 80, 12);
            row.text = FixedText(m_spec.captions[n]);
        } else {
            row.rect = Design(15, 18 + 14 * n, 173, 12);
            row.text = LineText(n, 0);
        }
        CreatePageLabel(this, m_lblRows[n], row, m_nTextGroup);
    }
    for (int n = 0; n < m_spec.lampCount; ++n) {
        const int r = chinese ? n / 2 : n;
        const int x = chinese && n % 2 == 1 ? 99 : 2;
        const LabelSpec lamp{m_spec.lampId + n, Design(x, 18 + 14 * r, 12, 12), kLampLook, NoText()};
        CreatePageLabel(this, m_lblLamps[n], lamp, m_nTextGroup);
    }

    SoftKeyFace faces[SOFT_KEYS];
    // A Chinese key shows a face when the spec gives it a text, an international one when it leads
    // to a page.
    for (int k = 0; k < SOFT_KEYS; ++k) {
        if (chinese)
            faces[k].text = m_spec.keyFaces[k] ? FixedText(m_spec.keyFaces[k]) : NoText();
        else
            faces[k].text = m_spec.keyPages[k] ? KeyText(k, 0) : NoText();
    }
    CreateSoftKeys(this, m_lblKeys, m_spec.keyId, faces, m_nTextGroup);
    // Each set keeps its own key font whatever the language.
    for (CColorLabel& key : m_lblKeys)
        key.m_pFont = SharedFont(chinese ? FONT_SONG_28 : FONT_SONG_26);
}

DWORD CIoLampPageDlg::TakeSnapshot() const
{
    return LampSnapshot(theMachineState.RxData[IO_TEST_DATA_GROUP], m_spec.firstByte);
}

DWORD CIoLampPageDlg::ShadowSnapshot() const
{
    return LampSnapshot(theMachineState.ParamBlock[IO_TEST_DATA_GROUP], m_spec.firstByte);
}

// The masks must cover the bit of every lamp. A bit left out would never reach the shadow: its
// lamp would be lit when the bit comes, but not put out when the bit returns to the old shadow
// value.
void CIoLampPageDlg::StoreShadow(DWORD snapshot)
{
    Relaxed<BYTE>* shadow = theMachineState.ParamBlock[IO_TEST_DATA_GROUP];
    for (const LampShadowPart& part : m_spec.shadow) {
        if (!part.mask)
            continue;
        // part.byte must lie within the four bytes of the snapshot; an offset of 2 shifts by 16.
        const int offset = part.byte - m_spec.firstByte;
        const BYTE now = static_cast<BYTE>(snapshot >> (8 * offset));
        // Bits outside the mask keep their value in ParamBlock: shadow 0xA5, received 0x3C and
        // mask 0x0F give 0xAC.
        shadow[part.byte] = static_cast<BYTE>((shadow[part.byte] & ~part.mask) | (now & part.mask));
    }
}

void CIoLampPageDlg::SetLamp(int lamp, bool on)
{
    CColorLabel& label = m_lblLamps[lamp];
    // The shape is kept even without a window, so a lamp can be set before it is shown.
    label.m_nShape = on ? LABEL_SHAPE_LAMP_ON : LABEL_SHAPE_LAMP_OFF;
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

void CIoLampPageDlg::RefreshLamps()
{
    // One snapshot serves both the comparison and the store. Reading again for the store could put
    // a newer bit into the shadow whose lamp was not repainted.
    const DWORD snapshot = TakeSnapshot();
    const DWORD shadow = ShadowSnapshot();
    for (int n = 0; n < m_spec.lampCount; ++n) {
        const bool now = LampBitOf(snapshot, m_spec.firstBit, n);
        if (now != LampBitOf(shadow, m_spec.firstBit, n))
            SetLamp(n, now);
    }
    StoreShadow(snapshot);
}

// Sets each lamp without asking the shadow, which may already equal the received bits while the
// lamps still show something else. Afterwards lamps and shadow agree, as RefreshLamps needs.
void CIoLampPageDlg::ShowReceivedBits()
{
    const DWORD snapshot = TakeSnapshot();
    StoreShadow(snapshot);
    for (int n = 0; n < m_spec.lampCount; ++n)
        SetLamp(n, LampBitOf(snapshot, m_spec.firstBit, n));
}

void CIoLampPageDlg::RedrawAllLamps()
{
    if (m_spec.set == LampSet::Chinese) {
        ShowReceivedBits();
        return;
    }
    StoreShadow(TakeSnapshot());
    if (GetSafeHwnd())
        Relayout();
}

void CIoLampPageDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == SERVICE_TIMER_FAST)
        RefreshLamps();
    CDialog::OnTimer(nIDEvent);
}

LRESULT CIoLampPageDlg::OnKey(WPARAM keyState, LPARAM)
{
    // Every key with an action leaves the page: nothing is painted red.
    const int k = SoftKeyIndex(KeyCodeOf(keyState));
    // Page 0 marks a key without action, and k is tested first because a code that is no soft key
    // has no index into keyPages.
    if (k >= 0 && m_spec.keyPages[k] != 0)
        theMachineState.RequestedPage = static_cast<BYTE>(m_spec.keyPages[k]);
    return 0;
}
