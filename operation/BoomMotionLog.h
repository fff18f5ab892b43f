#pragma once
// The boom motion recorder: the controller sends a record as six frames (0x18/0x31-0x36), the
// recorder assembles it on the CAN thread, acknowledges it at once (0x18/0x30) and queues it for
// its writer thread, which stores it into one SQLite database a day under
// "\VornKW\BoomMotionLog\YYYYMMDD\BoomMotion_V2.db". The log pages browse it with the queries.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>
#include "machine/MachineState.h"
#include "platform/CString.h"
#include "platform/CppSQLite3.h"
#include "platform/WinTypes.h"

constexpr DWORD CAN_BOOMLOG_ACK = 0x1C1F1830;
constexpr BYTE BOOMLOG_GROUP = 0x18;
constexpr BYTE BOOMLOG_FIRST_MESSAGE = 0x31;
constexpr int BOOMLOG_FRAMES = 6;
constexpr WORD BOOMLOG_ALL_FRAMES = 0x3F;
constexpr size_t BOOMLOG_QUEUE_LIMIT = 200;
constexpr DWORD BOOMLOG_APPEND_WAIT_MS = 100;
constexpr DWORD BOOMLOG_DRAIN_WAIT_MS = 200;
constexpr DWORD BOOMLOG_ROUND_PAUSE_MS = 50;
constexpr DWORD BOOMLOG_STOP_WAIT_MS = 2000;   // also what the end in order gives the queue
constexpr DWORD BOOMLOG_DROP_REPORT_MS = 60000;  // dropped records are reported at most this often
constexpr int BOOMLOG_DAY_CONNECTIONS = 2;
constexpr DWORD BOOMLOG_SIZE_BUDGET = 0x1200000;  // 18 MiB

extern const wchar_t kBoomLogFolder[];      // "\VornKW\BoomMotionLog"
extern const wchar_t kBoomLogDbName[];      // "BoomMotion_V2.db"
extern const wchar_t kBoomLogCreateTable[];  // the table's CREATE statement

struct BoomMotionRecord {
    DWORD ID = 0;
    DWORD dwTime = 0;
    BYTE ucHour = 0;
    BYTE ucState = 0;
    BYTE ucBoomRemoteControl1 = 0, ucBoomRemoteControl2 = 0, ucBoomRemoteControl3 = 0;
    BYTE ucBoomRemoteControl4 = 0, ucBoomRemoteControl5 = 0, ucBoomRemoteControl6 = 0;
    BYTE ucOpenBoomPWM1 = 0, ucOpenBoomPWM2 = 0, ucOpenBoomPWM3 = 0;
    BYTE ucOpenBoomPWM4 = 0, ucOpenBoomPWM5 = 0, ucOpenBoomPWM6 = 0;
    BYTE ucCloseBoomPWM1 = 0, ucCloseBoomPWM2 = 0, ucCloseBoomPWM3 = 0;
    BYTE ucCloseBoomPWM4 = 0, ucCloseBoomPWM5 = 0, ucCloseBoomPWM6 = 0;
    WORD wBoomAngle1 = 0;
    WORD wRelativeAngle1 = 0, wRelativeAngle2 = 0, wRelativeAngle3 = 0, wRelativeAngle4 = 0, wRelativeAngle5 = 0;
    BYTE ucRotaryRemoteControl = 0;
    BYTE ucLeftRotaryPWM = 0;
    BYTE ucRightRotaryPWM = 0;
    WORD wRotaryAngle = 0;
    BYTE ucIntelligentBoomState = 0;

    // Section n (1 to 6) of the per-section fields; n outside gives 0.
    BYTE BoomRemote(int n) const;
    BYTE OpenPwm(int n) const;
    BYTE ClosePwm(int n) const;
    // Section 1's angle and the relative angles 1 to 4 for sections 2 to 5; 0 otherwise.
    WORD SectionAngle(int n) const;
};

// The 32 value columns in table order (ID is not among them).
constexpr int BOOMLOG_VALUE_COLUMNS = 32;
const wchar_t* BoomLogColumnName(int column);
DWORD BoomLogColumnValue(const BoomMotionRecord& record, int column);
void SetBoomLogColumn(BoomMotionRecord& record, int column, DWORD value);

// A day of the log.
struct BoomLogDay {
    WORD year = 0;
    BYTE month = 0;
    BYTE day = 0;
    bool operator==(const BoomLogDay&) const = default;
    DWORD Number() const { return static_cast<DWORD>(year) * 10000u + month * 100u + day; }
    static BoomLogDay FromNumber(DWORD yyyymmdd);
};

// Seconds since 1970 of a local date and time (the platform's local-time conversion; 0 for a time
// before 1970); and back.
DWORD BoomLogLocalSeconds(int year, int month, int day, int hour, int minute, int second);
void BoomLogLocalTime(DWORD seconds, int& year, int& month, int& day, int& hour, int& minute, int& second);
// A date and time that the calendar has (1970 on, hour 0-23, minute and second 0-59).
bool IsCalendarDateTime(int year, int month, int day, int hour, int minute, int second);

class CBoomLogQueue {
public:
    virtual ~CBoomLogQueue() = default;
    virtual void Clear() { m_records.clear(); }
    size_t Count() const { return m_records.size(); }
    void Append(std::unique_ptr<BoomMotionRecord> record) { m_records.push_back(std::move(record)); }
    // Moves every queued record, in order, to the end of out.
    void MoveAllTo(std::vector<std::unique_ptr<BoomMotionRecord>>& out);

private:
    std::deque<std::unique_ptr<BoomMotionRecord>> m_records;
};

// One database connection on a day's log.
class CBoomLogDb {
public:
    CBoomLogDb() = default;
    virtual ~CBoomLogDb();
    CBoomLogDb(const CBoomLogDb&) = delete;
    CBoomLogDb& operator=(const CBoomLogDb&) = delete;

    // Opens (creating a missing file) and makes the table when it is not there; FALSE, with the
    // connection closed, for an empty path or any database error.
    virtual BOOL Open(const CString& path);
    // The day's database; with create the day folder is made first.
    virtual BOOL OpenDate(WORD year, BYTE month, BYTE day, BOOL create);
    void Close();
    bool IsOpen() const { return m_db.isOpen(); }
    CppSQLite3DB& Db() { return m_db; }

    static CString DayFolder(WORD year, BYTE month, BYTE day);

protected:
    CppSQLite3DB m_db;
};

class CBoomMotionLog : public CBoomLogDb {
public:
    // Sends the acknowledgement of a sequence; the default writes 0x18/0x30 at once to the bus.
    typedef BOOL (*AckSender)(BYTE sequence);

    CBoomMotionLog();
    ~CBoomMotionLog() override;

    // Start-up: purge old formats, make the folder, keep the size budget, start the writer, and
    // take the record frames from the decoder.
    void Start();
    // The program's end in order: no record is taken (nor acknowledged) any more, the writer
    // stores what is queued for at most 2 s and ends; a writer that is still busy after that is
    // left to the end of the process.
    void Stop();
    void OnCanFrame(const CAN_FRAME& frame);
    BOOL StartWriter();
    // Asks the writer to end; it stores what is queued first (for at most 2 s). Waits for it.
    void StopWriter();

    // 1 when the record was queued or dropped for an impossible date, 0 when it was lost.
    int AssembleRecord();

    // Queries of the pages, each on a connection of its own.
    static void QueryHours(const BoomLogDay& day, std::vector<BYTE>& hours);
    static DWORD CountInHour(const BoomLogDay& day, BYTE hour);
    static DWORD MinIdInHour(const BoomLogDay& day, BYTE hour);
    // Up to limit records of the hour from firstId on, skipping the first offset of them.
    static void QueryPage(const BoomLogDay& day, BYTE hour, DWORD firstId, DWORD offset, BYTE limit,
                          std::vector<BoomMotionRecord>& records);
    static DWORD CountAll(const BoomLogDay& day);
    static DWORD MinId(const BoomLogDay& day);
    static DWORD MaxId(const BoomLogDay& day);
    static BOOL QueryById(const BoomLogDay& day, DWORD id, BoomMotionRecord& record);

    // Copies the log tree to a folder while the writer holds back between transactions, so
    // that every copied database is whole.
    BOOL CopyLogTo(const CString& destination);

    void SetAckSender(AckSender sender) { m_sendAck = sender; }
    size_t QueuedRecords();
    // Records dropped for a date that cannot be stored, since the start.
    DWORD DroppedRecords() const { return m_droppedRecords.load(); }
    // Reports on standard error the records dropped since the last report (for their date, or
    // queued while the writer was held up), at most once in
    // BOOMLOG_DROP_REPORT_MS (now: the tick count); the writer calls it every round.
    void ReportDroppedRecords(DWORD now);
    // For tests and the bench: the queue drained and written as the writer thread does it.
    void WriteQueuedRecords();
    // One round's records: those of each day in one transaction, in arrival order, the days in
    // the order they first appear.
    void WriteRecords(std::vector<std::unique_ptr<BoomMotionRecord>>& records);
    // One record in a transaction of its own.
    void WriteRecord(const BoomMotionRecord& record);
    // Closes the writer's day databases.
    void CloseDays();

private:
    // A day database the writer keeps open, and the round that last wrote into it.
    struct DayConnection {
        CBoomLogDb* db;
        BoomLogDay day;
        DWORD lastRound;
    };

    static DWORD WriterThread(LPVOID parameter);
    static void HandleFrame(const CAN_FRAME& frame);
    void AskWriterToStop();
    void ForgetWriter();
    void StoreQueued();
    CBoomLogDb* DayDatabase(const BoomLogDay& day);
    bool InsertInTransaction(CBoomLogDb& db, const BoomMotionRecord* const* records, size_t count);
    static void Rollback(CBoomLogDb& db);

    BYTE m_lastSequence = 0xFF;
    int m_recordDone = 0;
    BYTE m_frameSlots[BOOMLOG_FRAMES][8] = {};
    WORD m_frameMask = 0;
    DWORD m_cachedMinute = 0;              // the date and minute of the last conversion (0: none)
    long long m_cachedMinuteSeconds = 0;  // its local time in seconds since 1970
    std::mutex m_intakeLock;  // held by the intake; the end closes the intake under it
    bool m_intakeOpen = true;
    // The open dates: this object's own connection and a second one, for records of two days
    // that arrive mixed (around midnight, a controller whose clock jumps).
    CBoomLogDb m_secondDay;
    DayConnection m_days[BOOMLOG_DAY_CONNECTIONS];
    DWORD m_round = 0;
    HANDLE m_queueLock = nullptr;
    HANDLE m_writerThread = nullptr;
    std::atomic<LONG> m_stopFlag{0};
    std::atomic<DWORD> m_stopTick{0};
    CBoomLogQueue m_queue;
    AckSender m_sendAck;
    std::mutex m_writeGate;  // held by the writer around a transaction and by the export's copy
    std::atomic<DWORD> m_droppedRecords{0};
    std::atomic<DWORD> m_clearedRecords{0};  // queued records dropped while the writer was held up
    DWORD m_reportedDropped = 0;
    DWORD m_reportedCleared = 0;
    DWORD m_dropReportTick = 0;
    bool m_dropReported = false;
};

// Folder routines of the log and its export.
BOOL EnsureLogFolder();
void DeleteFolderTree(const CString& path);
BOOL CopyFolderTree(const CString& destination, const CString& source);
void PurgeOldFormatLogs();
void ApplyLogSizeBudget();
// The day folders of the log (eight-digit names that are real dates), ascending.
std::vector<DWORD> ListLogDays();
