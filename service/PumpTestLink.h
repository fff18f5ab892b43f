#pragma once
// The commissioning link to the test server: the records the display sends (heartbeat, login,
// item values, water-pumping records), the splitting and parsing of the server's lines, and the
// threads that upload and dispatch. The run page hosts it: its window gets the link library's
// messages and its timers drive the periodic records.
#include <map>
#include <string>
#include <vector>

#include "machine/PumpTestValues.h"
#include "machine/ServerTime.h"
#include "platform/Relaxed.h"
#include "platform/WinTypes.h"
#include "service/PumpTestLog.h"

class CRunPageDlg;
class CWnd;

// The link state the run page keeps from the link library's reports: 6 at start, 5 connected,
// 0 down.
extern Relaxed<BYTE> LinkState;
extern char MacAddressAnsi[32];
// The last water-pumping record stored, and the tick count when it was.
extern WaterLogRecord LastWaterRecord;
extern DWORD LastWaterTick;

constexpr UINT LINK_HEARTBEAT_MS = 60000;
constexpr UINT LINK_LOGIN_MS = 1123;
constexpr UINT LINK_BULK_UPLOAD_MS = 500;
constexpr int LINK_LINE_CHARS = 511;   // a longer line is dropped whole
constexpr int LINK_FIELD_CHARS = 255;  // a field keeps its first 255 characters
constexpr int LINK_BUFFER_BYTES = 4096;
// Received lines waiting for the dispatcher; more are dropped while it is full.
constexpr size_t LINK_QUEUE_LINES = 2000;

// ---- text conversions: a new zero-filled copy, or null for null text; the caller frees it
char* WideToAnsiAlloc(const wchar_t* text);
wchar_t* AnsiToWideAlloc(const char* text);

// ---- the server's time texts (calendar seconds: machine/ServerTime.h)
// "%d-%d-%d %d:%d:%d" naming a real time of 2000 to 2099; false for anything else.
bool ParseServerTimeText(const std::string& text, CalendarTime& time);
// The begin time as a water-pumping record carries it ("%04d-%02d-%02d %02d:%02d:%02d").
std::string WaterTimeText(DWORD seconds);
// True when an acknowledgement's time names that begin time: the text the display sent, or
// six numbers of a calendar date and time of the same seconds (1970 dates too).
bool NamesBeginTime(const std::string& text, DWORD seconds);

// ---- the line splitter of the received byte stream (CR, LF or both end a line)
class CLineSplitter {
public:
    // The complete lines of the held bytes and the new ones; an unfinished line is kept. When
    // the held bytes and the new ones exceed the buffer, the held bytes are dropped.
    std::vector<std::string> Split(const char* bytes, int count);
    size_t HeldBytes() const { return m_held.size(); }

private:
    std::string m_held;
};

// ---- a server record: its header entries "ID", "PUMPMAGIC", "PUMPID" and its key fields
typedef std::map<std::string, std::string> ServerRecord;
// Splits and checks a line; false when it is no record (fewer than three fields, a kind
// outside 0 to 18, field 2 not "BC", field 3 neither twelve characters nor the display's own
// PumpId).
bool SplitServerRecord(const std::string& line, ServerRecord& record, int& kind);
// The result an item value stands for: empty 2, a number 0 to 255 as sent, no number 255;
// false for a number above 255, which changes nothing.
bool ItemResultOf(const std::string& value, BYTE& result);

// ---- the records the display sends
std::string FormatHeartbeat();
std::string FormatLogin();
// Items with a value (single and whole-kind uploads skip values beginning with "0"; the bulk
// upload sends every unjudged item with a value). Empty when no item goes.
std::string FormatItemRecord(BYTE kind, const std::vector<TestItem>& items, bool pendingOnly);
std::string FormatWaterRecord(const WaterLogRecord& record);

// ---- the server's records applied (the dispatcher's work)
// The lowest result of an item record, after its results went into the test log.
BYTE ApplyItemResults(const ServerRecord& record, BYTE kind);
// True when the record moved the pending water-pumping record on.
bool AckWaterTestRecord(const ServerRecord& record);
void ParseServerRecord(const std::string& line);

// ---- the run page's side (the window thread)
void StartTestLink(CRunPageDlg& page);
LRESULT OnLinkState(CRunPageDlg& page, WPARAM state);
LRESULT OnLinkData(CRunPageDlg& page, WPARAM text, LPARAM count);
// A timer request of the dispatcher, carried out on the window thread.
LRESULT OnLinkTimerRequest(CRunPageDlg& page, WPARAM request);
int SendHeartbeat(CRunPageDlg& page);
void SendLogin(CRunPageDlg& page);
void StartBulkUpload(CRunPageDlg& page);

// ---- uploads
void StartItemUploadThread(BYTE kind, BYTE dataId);
void SendPendingItems(BYTE kind);
// The CAN thread's way in: filters repeats and hands the record to the test log's writer.
void StoreWaterTestRecord(WaterLogRecord record);
// False when the record did not go (test finished, link down, no begin time).
bool SendWaterTestRecord(const WaterLogRecord& record);
// Sends under the send lock; returns the link's result.
int SendToServer(const char* bytes, int count);

// The water upload's rhythm, apart from the clock so that a test can run it on a fake one.
class CWaterUploadClock {
public:
    virtual ~CWaterUploadClock() = default;
    // False when the upload is to end.
    virtual bool Sleep(DWORD milliseconds) = 0;
    // As Sleep, but a newly stored record or a new connection ends it early.
    virtual bool SleepUntilRecord(DWORD milliseconds) = 0;
    // True when an acknowledgement came within the time.
    virtual bool WaitForAck(DWORD milliseconds) = 0;
    virtual void ClearAck() = 0;
};
constexpr DWORD WATER_IDLE_MS = 120000;
constexpr DWORD WATER_ACK_WAIT_MS = 360000;
constexpr DWORD WATER_NEXT_MS = 500;
// One round of the water upload: returns false when the clock ended it. `last` is the index
// of the record last acknowledged, -1 for none; `send` returns false when nothing could go.
bool WaterUploadRound(CWaterUploadClock& clock, long long& last, bool (*send)(const WaterLogRecord&));

// Points the run page's link at a server (0.0.0.0: none), with the run page's window.
void ConnectTestServer(const wchar_t* address, WORD port);

// Pages that the link's reports reach: the boom and pump stations (80, 81) and page 94.
void RegisterLinkPage(int page, CWnd* window);

// Stops the link's threads (program end, tests).
void StopTestLinkThreads();
