#pragma once
// Fault and forced-rotation logging into the ring tables of Fault.db.
//
// A ring table keeps its header in row 0 (total events as decimal text in start_time, newest
// slot in end_time) and its events in rows 1 to N, overwritten cyclically from row 1 once N
// events were written. The newest slot and the total are kept here in memory; readers take them
// from here and read the rows newest first, each query under SQLiteMutex.
//
// The run page hosts both loggers on its window timers 8 and 11 (CRunPageDlg::LogFaults and
// CRunPageDlg::LogForcedRotation); the routines below are their bodies, which need no window.
#include "platform/Relaxed.h"
#include "platform/WinTypes.h"

constexpr int FAULT_LOG_BYTES = 16;         // items 52-55, 60-63 of group 0, then ExtFaultBytes 0-7
constexpr int FAULT_LOG_CODES = 8 * FAULT_LOG_BYTES;
constexpr DWORD FAULT_LOG_RING_ROWS = 1000;  // tblFAULT
constexpr DWORD ROTATE_LOG_RING_ROWS = 10;   // tblQzRotateINFO
constexpr DWORD FAULT_LOG_PAUSE_MS = 10;     // after each event written

// ---- values kept in memory
extern DWORD FaultLogSeq;       // newest slot of tblFAULT (1 at start)
extern DWORD FaultLogTotal;     // fault rows ever begun (0 at start)
extern DWORD RotateLogSeq;      // newest slot of tblQzRotateINFO (1 at start)
extern DWORD RotateLogTotal;    // forced-rotation rows ever written (0 at start)
extern BYTE FaultLogFirstRun;   // 1 once the first armed tick closed the stale rows
// 1 once the header of the table was read in this run (and again after the table was set up
// anew); no event is written before, so a slot is never taken from the start values by mistake.
extern BYTE FaultLogIndexRead;
extern BYTE RotateLogIndexRead;
// Set by the start-up dialog 10010 ms after it opened; before, the fault logger only follows
// the bits.
extern Relaxed<BYTE> FaultLoggingArmed;

// The pause after each event written (Sleep; replaceable for tests).
extern void (*FaultLogPause)(DWORD milliseconds);

// Takes SQLiteMutex for one ring statement, waiting at most `waitMs`; released when it goes out
// of scope. A statement runs only when Held().
class CFaultDbLock {
public:
    explicit CFaultDbLock(DWORD waitMs);
    ~CFaultDbLock();
    CFaultDbLock(const CFaultDbLock&) = delete;
    CFaultDbLock& operator=(const CFaultDbLock&) = delete;
    bool Held() const { return m_held; }

private:
    bool m_held = false;
};

// Before a Fault.db access: storage not ready closes the connection and marks it for reopening
// (false); a connection marked for reopening is opened again (true).
bool CheckFaultStorage();

// "%04d%02d%02d%02d%02d%02d" from the controller's clock, received items 1 to 7 of group 0.
void FormatFaultTimeStamp(wchar_t (&stamp)[32]);

// The leading decimal digits of a text as a number (no digits: 0).
DWORD LeadingDecimal(const wchar_t* text);

// The working fields of the fault logger (members of the run page): the fault bytes of this
// tick and of the last completed tick, whether they differ, the code and err_end being written.
struct FaultLoggerFields {
    BYTE (&present)[FAULT_LOG_BYTES];
    BYTE (&last)[FAULT_LOG_BYTES];
    BYTE& changed;
    int& codeWriting;
    int& endWriting;
};

namespace faultlog {

// Reads the header of tblFAULT (tblQzRotateINFO) into the counters. FALSE when storage is not
// ready (the connection is closed and marked for reopening), the mutex was busy or the
// database failed; the counters then keep their values.
BOOL LoadFaultIndex();
BOOL LoadRotationIndex();

// One tick of the fault logger; the caller has copied the sixteen fault bytes into
// fields.present.
void LogFaults(FaultLoggerFields fields);

// One tick of the forced-rotation logger.
void LogForcedRotation();

}  // namespace faultlog
