/*
 * Takes boom motion records in from CAN frames, stores them in one SQLite database a day and reads
 * them back for the log pages. OnCanFrame gathers the six frames of a sequence number, and
 * AssembleRecord turns them into a record in m_queue. The writer thread empties the queue in
 * rounds, groups a round by day and inserts each group in one transaction. m_intakeLock guards the
 * frame gathering, m_queueLock the queue and m_writeGate the inserts and the copying. Queries open
 * a connection of their own. Stop closes the intake before it asks the writer to end.
 */
#include "operation/BoomMotionLog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <new>
#include "machine/LittleEndian.h"
#include "machine/Seams.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Relaxed.h"

const wchar_t kBoomLogFolder[] = L"\\VornKW\\BoomMotionLog";
const wchar_t kBoomLogDbName[] = L"BoomMotion_V2.db";
// The column order matters: the INSERT names no columns and ReadRecord reads SELECT * by position,
// both in the order of kColumns. A column added or moved here must be added or moved there too.
const wchar_t kBoomLogCreateTable[] =
    L"CREATE TABLE tblBoomMotionLog("
    L"ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    L"dwTime TIMESTAMP,"
    L"ucHour int(1),"
    L"ucState int(1),"
    L"ucBoomRemoteControl1 int(1),"
    L"ucOpenBoomPWM1 int(1),"
    L"ucCloseBoomPWM1 int(1),"
    L"wBoomAngle1 int(2),"
    L"ucBoomRemoteControl2 int(1),"
    L"ucOpenBoomPWM2 int(1),"
    L"ucCloseBoomPWM2 int(1),"
    L"ucBoomRemoteControl3 int(1),"
    L"ucOpenBoomPWM3 int(1),"
    L"ucCloseBoomPWM3 int(1),"
    L"ucBoomRemoteControl4 int(1),"
    L"ucOpenBoomPWM4 int(1),"
    L"ucCloseBoomPWM4 int(1),"
    L"ucBoomRemoteControl5 int(1),"
    L"ucOpenBoomPWM5 int(1),"
    L"ucCloseBoomPWM5 int(1),"
    L"ucBoomRemoteControl6 int(1),"
    L"ucOpenBoomPWM6 int(1),"
    L"ucCloseBoomPWM6 int(1),"
    L"wRelativeAngle1 int(2),"
    L"wRelativeAngle2 int(2),"
    L"wRelativeAngle3 int(2),"
    L"wRelativeAngle4 int(2),"
    L"wRelativeAngle5 int(2),"
    L"ucRotaryRemoteControl int(1),"
    L"ucLeftRotaryPWM int(1),"
    L"ucRightRotaryPWM int(1),"
    L"wRotaryAngle int(2),"
    L"ucIntelligentBoomState int(1));";

namespace {

const wchar_t kQueueLockName[] = L"KAVO BOOMMOTIONLOG MUTEX";

// The value columns in table order: a name and the field it stores (one of the three members).
struct BoomLogColumn {
    const wchar_t* name;
    DWORD BoomMotionRecord::*dword;
    WORD BoomMotionRecord::*word;
    BYTE BoomMotionRecord::*byte;
};
// D, W and B each set one member pointer and leave the other two null. The readers below rely on
// that: they test dword, then word, and take byte without a test.
constexpr BoomLogColumn D(const wchar_t* n, DWORD BoomMotionRecord::*m) { return {n, m, nullptr, nullptr}; }
constexpr BoomLogColumn W(const wchar_t* n, WORD BoomMotionRecord::*m) { return {n, nullptr, m, nullptr}; }
constexpr BoomLogColumn B(const wchar_t* n, BYTE BoomMotionRecord::*m) { return {n, nullptr, nullptr, m}; }
using R = BoomMotionRecord;
// The index in this table is the column number used by the frame table, the INSERT and ReadRecord
// alike. The ID is not in it, so column c is field c + 1 of a SELECT *.
const BoomLogColumn kColumns[BOOMLOG_VALUE_COLUMNS] = {
    D(L"dwTime", &R::dwTime),
    B(L"ucHour", &R::ucHour),
    B(L"ucState", &R::ucState),
    B(L"ucBoomRemoteControl1", &R::ucBoomRemoteControl1),
    B(L"ucOpenBoomPWM1", &R::ucOpenBoomPWM1),
    B(L"ucCloseBoomPWM1", &R::ucCloseBoomPWM1),
    W(L"wBoomAngle1", &R::wBoomAngle1),
    B(L"ucBoomRemoteControl2", &R::ucBoomRemoteControl2),
    B(L"ucOpenBoomPWM2", &R::ucOpenBoomPWM2),
    B(L"ucCloseBoomPWM2", &R::ucCloseBoomPWM2),
    B(L"ucBoomRemoteControl3", &R::ucBoomRemoteControl3),
    B(L"ucOpenBoomPWM3", &R::ucOpenBoomPWM3),
    B(L"ucCloseBoomPWM3", &R::ucCloseBoomPWM3),
    B(L"ucBoomRemoteControl4", &R::ucBoomRemoteControl4),
    B(L"ucOpenBoomPWM4", &R::ucOpenBoomPWM4),
    B(L"ucCloseBoomPWM4", &R::ucCloseBoomPWM4),
    B(L"ucBoomRemoteControl5", &R::ucBoomRemoteControl5),
    B(L"ucOpenBoomPWM5", &R::ucOpenBoomPWM5),
    B(L"ucCloseBoomPWM5", &R::ucCloseBoomPWM5),
    B(L"ucBoomRemoteControl6", &R::ucBoomRemoteControl6),
    B(L"ucOpenBoomPWM6", &R::ucOpenBoomPWM6),
    B(L"ucCloseBoomPWM6", &R::ucCloseBoomPWM6),
    W(L"wRelativeAngle1", &R::wRelativeAngle1),
    W(L"wRelativeAngle2", &R::wRelativeAngle2),
    W(L"wRelativeAngle3", &R::wRelativeAngle3),
    W(L"wRelativeAngle4", &R::wRelativeAngle4),
    W(L"wRelativeAngle5", &R::wRelativeAngle5),
    B(L"ucRotaryRemoteControl", &R::ucRotaryRemoteControl),
    B(L"ucLeftRotaryPWM", &R::ucLeftRotaryPWM),
    B(L"ucRightRotaryPWM", &R::ucRightRotaryPWM),
    W(L"wRotaryAngle", &R::wRotaryAngle),
    B(L"ucIntelligentBoomState", &R::ucIntelligentBoomState),
};

// Where the data bytes d1 to d7 of frames 1 to 6 go (frame 6 is the date, taken apart).
const BoomLogColumn* const kFrameBytes[5][7] = {
    {&kColumns[2], &kColumns[27], &kColumns[3], &kColumns[7], &kColumns[10], &kColumns[13], &kColumns[16]},
    {&kColumns[28], &kColumns[29], &kColumns[4], &kColumns[5], &kColumns[8], &kColumns[9], &kColumns[11]},
    {&kColumns[12], &kColumns[14], &kColumns[15], &kColumns[17], &kColumns[18], &kColumns[20], &kColumns[21]},
    {&kColumns[30], &kColumns[30], &kColumns[6], &kColumns[6], &kColumns[22], &kColumns[22], &kColumns[23]},
    {&kColumns[23], &kColumns[24], &kColumns[24], &kColumns[25], &kColumns[25], &kColumns[19], &kColumns[31]},
};
// Frames 4 and 5: which bytes are the high byte of a 16-bit value.
constexpr bool kHighByte[2][7] = {
    {false, true, false, true, false, true, false},
    {true, false, true, false, true, false, false},
};

// The controller sends the slewing angle without a sign and tells a negative one by this bit of
// ucState. AssembleRecord moves it to bit 15 of the angle, the form that FormatRotaryAngle prints.
constexpr BYTE kStateNegativeSlew = 0x20;
constexpr WORD kNegativeAngle = 0x8000;

// The frame handler is a plain function without a context argument, so the recorder that gets the
// frames is kept here.
Relaxed<CBoomMotionLog*> g_frameRecorder;

BOOL SendAckNow(BYTE sequence)
{
    return theMachineState.SendCanFrameNow(CAN_BOOMLOG_ACK, sequence, 0, 0, 0, 0, 0, 0, 0);
}

void ReportDbError(const char* what, const CppSQLite3Exception& error)
{
    std::fprintf(stderr, "boom motion log: %s: %s\n", what, CString(error.errorMessage()).ToUtf8().c_str());
}

// Read as text because dwTime can exceed a signed 32-bit number: 3000000000 comes back whole. A
// NULL field reads as the empty text and so gives 0.
DWORD FieldNumber(CppSQLite3Query& query, int field)
{
    const wchar_t* text = query.getStringField(field, L"");
    return text ? static_cast<DWORD>(std::wcstoul(text, nullptr, 10)) : 0;
}

// One statement on the day's database, on a connection of its own; false when the day cannot be
// opened or the statement fails.
template <class ReadRows>
bool RunDayQuery(const BoomLogDay& day, const wchar_t* sql, const std::vector<long long>& values, ReadRows read)
{
    // Declared outside the try block: statement and query inside it are destroyed first, as SQLite
    // does not fully close a connection with statements still open.
    CBoomLogDb db;
    if (!db.OpenDate(day.year, day.month, day.day, FALSE))
        return false;
    try {
        CppSQLite3Statement statement = db.Db().compileStatement(sql);
        // SQLite numbers its parameters from 1, so values[0] goes to the first question mark.
        for (size_t i = 0; i < values.size(); ++i)
            statement.bind(static_cast<int>(i + 1), values[i]);
        CppSQLite3Query query = statement.execQuery();
        read(query);
        return true;
    } catch (const CppSQLite3Exception& error) {
        ReportDbError("query", error);
        return false;
    }
}

// Returns 0 as well when the day has no database, the query fails or the result is NULL, so a
// caller cannot tell these from a real 0.
DWORD SingleNumber(const BoomLogDay& day, const wchar_t* sql, const std::vector<long long>& values)
{
    DWORD result = 0;
    RunDayQuery(day, sql, values, [&](CppSQLite3Query& query) {
        if (!query.eof())
            result = FieldNumber(query, 0);
    });
    return result;
}

void ReadRecord(CppSQLite3Query& query, BoomMotionRecord& record)
{
    record.ID = FieldNumber(query, 0);
    // A table with fewer columns than kColumns leaves the remaining fields of the record as they
    // were.
    for (int c = 0; c < BOOMLOG_VALUE_COLUMNS && c + 1 < query.numFields(); ++c)
        SetBoomLogColumn(record, c, FieldNumber(query, c + 1));
}

std::wstring InsertStatement()
{
    // NULL for the ID lets SQLite give the next number.
    std::wstring sql = L"INSERT INTO tblBoomMotionLog VALUES(NULL";
    for (int c = 0; c < BOOMLOG_VALUE_COLUMNS; ++c)
        sql += L", ?";
    sql += L");";
    return sql;
}
}  // namespace

// ---------------------------------------------------------------- record and columns

BYTE BoomMotionRecord::BoomRemote(int n) const
{
    const BYTE values[] = {ucBoomRemoteControl1, ucBoomRemoteControl2, ucBoomRemoteControl3,
                           ucBoomRemoteControl4, ucBoomRemoteControl5, ucBoomRemoteControl6};
    // Sections count from 1: n = 1 reads values[0]. A number outside 1 to 6 gives 0 instead of
    // reading past the array.
    return n >= 1 && n <= 6 ? values[n - 1] : 0;
}
BYTE BoomMotionRecord::OpenPwm(int n) const
{
    const BYTE values[] = {ucOpenBoomPWM1, ucOpenBoomPWM2, ucOpenBoomPWM3, ucOpenBoomPWM4, ucOpenBoomPWM5, ucOpenBoomPWM6};
    return n >= 1 && n <= 6 ? values[n - 1] : 0;
}
BYTE BoomMotionRecord::ClosePwm(int n) const
{
    const BYTE values[] = {ucCloseBoomPWM1, ucCloseBoomPWM2, ucCloseBoomPWM3,
                           ucCloseBoomPWM4, ucCloseBoomPWM5, ucCloseBoomPWM6};
    return n >= 1 && n <= 6 ? values[n - 1] : 0;
}
WORD BoomMotionRecord::SectionAngle(int n) const
{
    // The first section has an angle of its own, the others one relative to a neighbour, so
    // section 2 is wRelativeAngle1. wRelativeAngle5 is not reached from here, and n = 6 gives 0.
    const WORD values[] = {wBoomAngle1, wRelativeAngle1, wRelativeAngle2, wRelativeAngle3, wRelativeAngle4};
    return n >= 1 && n <= 5 ? values[n - 1] : 0;
}

const wchar_t* BoomLogColumnName(int column)
{
    return column >= 0 && column < BOOMLOG_VALUE_COLUMNS ? kColumns[column].name : L"";
}

DWORD BoomLogColumnValue(const BoomMotionRecord& record, int column)
{
    if (column < 0 || column >= BOOMLOG_VALUE_COLUMNS)
        return 0;
    const BoomLogColumn& c = kColumns[column];
    if (c.dword)
        return record.*c.dword;
    if (c.word)
        return record.*c.word;
    return record.*c.byte;
}

// Values are cut to the field's width: 300 stored in a byte column becomes 44. A column number out
// of range changes nothing.
void SetBoomLogColumn(BoomMotionRecord& record, int column, DWORD value)
{
    if (column < 0 || column >= BOOMLOG_VALUE_COLUMNS)
        return;
    const BoomLogColumn& c = kColumns[column];
    if (c.dword)
        record.*c.dword = value;
    else if (c.word)
        record.*c.word = static_cast<WORD>(value);
    else
        record.*c.byte = static_cast<BYTE>(value);
}

// Splits by decimal places: 20240315 / 10000 is 2024, 202403 % 100 is 3 and 20240315 % 100 is 15.
// The parts are not checked against the calendar.
BoomLogDay BoomLogDay::FromNumber(DWORD yyyymmdd)
{
    BoomLogDay day;
    day.year = static_cast<WORD>(yyyymmdd / 10000);
    day.month = static_cast<BYTE>(yyyymmdd / 100 % 100);
    day.day = static_cast<BYTE>(yyyymmdd % 100);
    return day;
}

namespace {
// The platform's local-time conversion, in the host's wide seconds.
long long LocalSecondsWide(int year, int month, int day, int hour, int minute, int second)
{
    // tm counts years from 1900 and months from 0. mktime also carries fields beyond their range
    // into the next one, so month 0 becomes December of the year before.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // daylight saving as the platform decides
    return static_cast<long long>(std::mktime(&local));
}

// Early 1970 can fall below 0: midnight on its first day, eight hours east of UTC, is -28800. The
// upper end is the largest value of a DWORD.
bool FitsDwTime(long long seconds) { return seconds >= 0 && seconds <= 0xFFFFFFFFll; }
}  // namespace

// A time before 1970 and a failed conversion (-1) both give 0.
DWORD BoomLogLocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    const long long seconds = LocalSecondsWide(year, month, day, hour, minute, second);
    return seconds < 0 ? 0 : static_cast<DWORD>(seconds);
}

void BoomLogLocalTime(DWORD seconds, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r fills a struct of the caller's, so the writer thread and the pages can convert
    // at the same time.
    localtime_r(&t, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

// Hour, minute and second are tested only at their upper end, so they must not be negative;
// AssembleRecord passes bytes. February 29 passes in 2000 and 2024 but not in 2100.
bool IsCalendarDateTime(int year, int month, int day, int hour, int minute, int second)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= days;
}

// Adds to what out already holds. The moved-from pointers are null, so the queue is cleared after
// the loop.
void CBoomLogQueue::MoveAllTo(std::vector<std::unique_ptr<BoomMotionRecord>>& out)
{
    for (auto& record : m_records)
        out.push_back(std::move(record));
    m_records.clear();
}

// ---------------------------------------------------------------- one connection

CBoomLogDb::~CBoomLogDb() { Close(); }

void CBoomLogDb::Close()
{
    if (m_db.isOpen())
        m_db.close();
}

BOOL CBoomLogDb::Open(const CString& path)
{
    // An object holds one connection at a time, so reopening on another day gives up the one
    // before.
    Close();
    if (path.IsEmpty())
        return FALSE;
    try {
        m_db.open(path);
        // A database file just made by the open has no table yet, so the first opening of a day
        // creates it.
        if (!m_db.tableExists(L"tblBoomMotionLog"))
            m_db.execDML(kBoomLogCreateTable);
        return TRUE;
    } catch (const CppSQLite3Exception& error) {
        ReportDbError("open", error);
        Close();
        return FALSE;
    }
}

// Month and day are padded to two digits: March 5 of 2024 gives a folder ending in 20240305.
CString CBoomLogDb::DayFolder(WORD year, BYTE month, BYTE day)
{
    CString folder;
    folder.Format(L"%s\\%04d%02d%02d", kBoomLogFolder, static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day));
    return folder;
}

BOOL CBoomLogDb::OpenDate(WORD year, BYTE month, BYTE day, BOOL create)
{
    const CString folder = DayFolder(year, month, day);
    // CreateDirectory makes one level only, so the log folder itself must exist. A day folder that
    // is already there is no failure.
    if (create && !CreateDirectory(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "boom motion log: the day folder %s cannot be made\n", folder.ToUtf8().c_str());
        return FALSE;
    }
    // Without create a missing day is no database: opening would fail in SQLite anyway.
    if (!create && GetFileAttributes(folder) != FILE_ATTRIBUTE_DIRECTORY)
        return FALSE;
    CString path;
    path.Format(L"%s\\%s", folder.GetString(), kBoomLogDbName);
    return Open(path);
}

// ---------------------------------------------------------------- the recorder

CBoomMotionLog::CBoomMotionLog()
    : m_days{{this, {}, 0}, {&m_secondDay, {}, 0}}, m_sendAck(SendAckNow)
{
    m_queueLock = CreateMutex(nullptr, FALSE, kQueueLockName);
}

CBoomMotionLog::~CBoomMotionLog()
{
    // The order matters. HandleFrame finds no recorder first, then the writer ends, since it uses
    // the connections, the queue and the lock; only after that are these closed, emptied and
    // released.
    if (g_frameRecorder == this)
        g_frameRecorder = nullptr;
    StopWriter();
    CloseDays();
    m_queue.Clear();
    if (m_queueLock)
        CloseHandle(m_queueLock);
}

void CBoomMotionLog::Start()
{
    // The housekeeping runs before the writer thread exists, so the writer has no day database
    // open meanwhile.
    PurgeOldFormatLogs();
    EnsureLogFolder();
    ApplyLogSizeBudget();
    StartWriter();
    // Set before the handler is installed, so that the first frame already finds the recorder; the
    // writer runs by then and can empty the queue.
    g_frameRecorder = this;
    SetBoomFrameHandler(HandleFrame);
}

void CBoomMotionLog::Stop()
{
    {
        // A frame being taken in finishes first; every record acknowledged so far is queued.
        std::lock_guard<std::mutex> intake(m_intakeLock);
        m_intakeOpen = false;
    }
    if (!m_writerThread)
        return;
    AskWriterToStop();
    // The queue's time and one transaction's; a writer held up longer ends with the process.
    if (WaitForSingleObject(m_writerThread, BOOMLOG_STOP_WAIT_MS + 500) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "boom motion log: the writer did not end in time; the records it holds may be lost\n");
        // The thread handle is kept, so that the destructor's StopWriter can still wait for the
        // thread.
        return;
    }
    ForgetWriter();
}

void CBoomMotionLog::HandleFrame(const CAN_FRAME& frame)
{
    // The pointer is read once into a local: the test and the call then see the same recorder even
    // if the global is cleared in between.
    if (CBoomMotionLog* recorder = g_frameRecorder)
        recorder->OnCanFrame(frame);
}

void CBoomMotionLog::OnCanFrame(const CAN_FRAME& frame)
{
    const BYTE message = frame.MessageByte();
    if (frame.GroupByte() != BOOMLOG_GROUP || message < BOOMLOG_FIRST_MESSAGE ||
        message >= BOOMLOG_FIRST_MESSAGE + BOOMLOG_FRAMES)
        return;
    std::lock_guard<std::mutex> intake(m_intakeLock);
    // At the end nothing more is acknowledged: the controller sends it again after the start.
    if (!m_intakeOpen)
        return;
    const BYTE sequence = frame.Data[0];
    // The controller repeats a record until it sees the acknowledgement.
    if (sequence == m_lastSequence && m_recordDone) {
        m_sendAck(sequence);
        return;
    }
    if (sequence != m_lastSequence) {
        // A new sequence number gives up a record half gathered. The old bytes may stay in
        // m_frameSlots, because the mask fills only after every slot has been written anew.
        m_lastSequence = sequence;
        m_recordDone = 0;
        m_frameMask = 0;
    }
    const int slot = message - BOOMLOG_FIRST_MESSAGE;
    // The first message sets bit 0, the sixth bit 5. The frames may so come in any order, and a
    // repeated one just overwrites its own slot.
    m_frameMask = static_cast<WORD>(m_frameMask | (1u << slot));
    for (int i = 0; i < 8; ++i)
        m_frameSlots[slot][i] = frame.Data[i];
    if (m_frameMask == BOOMLOG_ALL_FRAMES) {
        m_recordDone = AssembleRecord();
        m_sendAck(sequence);
    }
}

// Returns 1 when the record is dealt with, be it queued or dropped for its date, and 0 when it
// could not be queued. The caller keeps the result in m_recordDone.
int CBoomMotionLog::AssembleRecord()
{
    BoomMotionRecord record;
    for (int f = 0; f < 5; ++f) {
        for (int i = 0; i < 7; ++i) {
            const BoomLogColumn& column = *kFrameBytes[f][i];
            // Byte 0 of each frame is the sequence number, so the data starts at i + 1.
            const BYTE value = m_frameSlots[f][i + 1];
            if (column.word) {
                WORD& field = record.*column.word;
                // kHighByte has rows for f = 3 and 4 only. The 16-bit columns occur just in these
                // two frames, and the test on f keeps the index from going negative.
                const bool high = f >= 3 && kHighByte[f - 3][i];
                // Each half replaces its own byte and keeps the other: low 0x69 and then high 0x01
                // give 0x0169, which is 361 or 36.1 degrees. So a value may also be split over two
                // frames, as column 23 is.
                field = high ? static_cast<WORD>((field & 0x00FF) | (value << 8)) : static_cast<WORD>((field & 0xFF00) | value);
            } else {
                record.*column.byte = value;
            }
        }
    }
    // A raw angle of 0x0069 becomes 0x8069 here, shown as -10.5.
    if (record.ucState & kStateNegativeSlew)
        record.wRotaryAngle = static_cast<WORD>(record.wRotaryAngle | kNegativeAngle);

    const BYTE* date = m_frameSlots[5];
    const int year = GetU16(date + 1);
    const int month = date[3], day = date[4], hour = date[5], minute = date[6], second = date[7];
    // A date the calendar does not have, or one that dwTime cannot hold, is acknowledged and
    // dropped like a zero date.
    if (!IsCalendarDateTime(year, month, day, hour, minute, second)) {
        m_droppedRecords.fetch_add(1);
        return 1;
    }
    // The local-time conversion reads the zone each time; a minute's start is converted once
    // (zones change their offset only on whole minutes).
    const DWORD minuteKey = static_cast<DWORD>(((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute;
    if (minuteKey != m_cachedMinute) {
        m_cachedMinute = minuteKey;
        m_cachedMinuteSeconds = LocalSecondsWide(year, month, day, hour, minute, 0);
    }
    // Kept in 64 bits until the range test, as a cut to 32 bits would turn a time out of range
    // into a wrong but valid-looking one.
    const long long seconds = m_cachedMinuteSeconds + second;
    if (!FitsDwTime(seconds)) {
        m_droppedRecords.fetch_add(1);
        return 1;
    }
    record.dwTime = static_cast<DWORD>(seconds);
    record.ucHour = static_cast<BYTE>(hour);

    if (WaitForSingleObject(m_queueLock, BOOMLOG_APPEND_WAIT_MS) != WAIT_OBJECT_0)
        return 0;
    // Allocated without throwing, because the queue lock is held here and has to be released
    // before leaving.
    std::unique_ptr<BoomMotionRecord> queued(new (std::nothrow) BoomMotionRecord(record));
    if (!queued) {
        ReleaseMutex(m_queueLock);
        return 0;
    }
    int result = 1;
    try {
        // Tested before the append, so the record just received survives the clearing.
        if (m_queue.Count() > BOOMLOG_QUEUE_LIMIT) {
            // The writer is held up: the queue goes, counted for the writer's report.
            m_clearedRecords.fetch_add(static_cast<DWORD>(m_queue.Count()));
            m_queue.Clear();
        }
        m_queue.Append(std::move(queued));
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    // Reached after the catch as well, so a failed append does not leave the queue locked.
    ReleaseMutex(m_queueLock);
    return result;
}

size_t CBoomMotionLog::QueuedRecords()
{
    if (WaitForSingleObject(m_queueLock, INFINITE) != WAIT_OBJECT_0)
        return 0;
    const size_t count = m_queue.Count();
    ReleaseMutex(m_queueLock);
    return count;
}

BOOL CBoomMotionLog::StartWriter()
{
    if (m_writerThread)
        return TRUE;
    // Cleared before the thread is created: the writer reads the flag first thing and would end at
    // once on an old stop.
    m_stopFlag.exchange(0);
    m_writerThread = CreateThread(nullptr, 0, WriterThread, this, 0, nullptr);
    return m_writerThread ? TRUE : FALSE;
}

void CBoomMotionLog::AskWriterToStop()
{
    // The tick is stored before the flag, because a writer that sees the flag measures its
    // remaining time from this tick.
    m_stopTick.store(GetTickCount());
    m_stopFlag.exchange(1);
}

// Call it only after the thread has ended. A null handle is what lets StartWriter create a new
// thread.
void CBoomMotionLog::ForgetWriter()
{
    CloseHandle(m_writerThread);
    m_writerThread = nullptr;
    m_stopFlag.exchange(0);
}

void CBoomMotionLog::StopWriter()
{
    if (!m_writerThread)
        return;
    AskWriterToStop();
    // The thread is never killed: it would leave the database and the queue lock half used.
    if (WaitForSingleObject(m_writerThread, BOOMLOG_STOP_WAIT_MS + 500) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "boom motion log: the writer is still writing; waiting for it to end\n");
        WaitForSingleObject(m_writerThread, INFINITE);
    }
    ForgetWriter();
}

DWORD CBoomMotionLog::WriterThread(LPVOID parameter)
{
    auto* self = static_cast<CBoomMotionLog*>(parameter);
    std::vector<std::unique_ptr<BoomMotionRecord>> drained;
    bool stopAsked = self->m_stopFlag.load() != 0;
    while (!stopAsked) {
        const DWORD wait = WaitForSingleObject(self->m_queueLock, BOOMLOG_DRAIN_WAIT_MS);
        if (wait == WAIT_OBJECT_0) {
            // The lock is held just for the move. The slow database work comes after its release,
            // so the frame intake is not kept waiting by a write.
            self->m_queue.MoveAllTo(drained);
            ReleaseMutex(self->m_queueLock);
            self->WriteRecords(drained);
            drained.clear();
        } else if (wait != WAIT_TIMEOUT) {
            // The wait failed otherwise than by timeout, so the queue cannot be used. stopAsked is
            // still false here, and StoreQueued, which needs the same lock, is skipped.
            break;
        }
        self->ReportDroppedRecords(GetTickCount());
        stopAsked = self->m_stopFlag.load() != 0;
        if (stopAsked)
            break;
        // The pause comes after the test of the flag, so a stop seen in this round does not wait
        // for it.
        Sleep(BOOMLOG_ROUND_PAUSE_MS);
    }
    if (stopAsked)
        self->StoreQueued();
    self->CloseDays();
    return 0;
}

// Before the writer ends: what is queued is stored, until the queue is empty or the time since
// the stop was asked is up; what is left then is reported lost.
void CBoomMotionLog::StoreQueued()
{
    std::vector<std::unique_ptr<BoomMotionRecord>> drained;
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps round to 0. Testing spent
        // first keeps the remaining wait below from wrapping.
        const DWORD spent = GetTickCount() - m_stopTick.load();
        if (spent >= BOOMLOG_STOP_WAIT_MS ||
            WaitForSingleObject(m_queueLock, BOOMLOG_STOP_WAIT_MS - spent) != WAIT_OBJECT_0)
            break;
        m_queue.MoveAllTo(drained);
        ReleaseMutex(m_queueLock);
        if (drained.empty())
            return;
        WriteRecords(drained);
        drained.clear();
    }
    if (const size_t left = QueuedRecords())
        std::fprintf(stderr, "boom motion log: %zu queued records were not stored before the end\n", left);
}

void CBoomMotionLog::ReportDroppedRecords(DWORD now)
{
    const DWORD dropped = m_droppedRecords.load();
    const DWORD cleared = m_clearedRecords.load();
    // The counters keep the totals since the start and the m_reported members what was already
    // printed; the difference is what is new. m_dropReported lets the first report out at once,
    // before there is a tick to measure from.
    if ((dropped == m_reportedDropped && cleared == m_reportedCleared) ||
        (m_dropReported && now - m_dropReportTick < BOOMLOG_DROP_REPORT_MS))
        return;
    if (dropped != m_reportedDropped)
        std::fprintf(stderr, "boom motion log: %u record(s) with a date that cannot be stored dropped (%u since the start)\n",
                     static_cast<unsigned>(dropped - m_reportedDropped), static_cast<unsigned>(dropped));
    if (cleared != m_reportedCleared)
        std::fprintf(stderr, "boom motion log: the writer fell behind; %u queued record(s) dropped (%u since the start)\n",
                     static_cast<unsigned>(cleared - m_reportedCleared), static_cast<unsigned>(cleared));
    m_reportedDropped = dropped;
    m_reportedCleared = cleared;
    m_dropReportTick = now;
    m_dropReported = true;
}

// One round of the writer's loop on the calling thread. If the lock does not come free in time,
// the records stay queued.
void CBoomMotionLog::WriteQueuedRecords()
{
    std::vector<std::unique_ptr<BoomMotionRecord>> drained;
    if (WaitForSingleObject(m_queueLock, BOOMLOG_DRAIN_WAIT_MS) != WAIT_OBJECT_0)
        return;
    m_queue.MoveAllTo(drained);
    ReleaseMutex(m_queueLock);
    WriteRecords(drained);
    ReportDroppedRecords(GetTickCount());
}

void CBoomMotionLog::CloseDays()
{
    // The day and round of a connection stay as they were, so DayDatabase also asks whether it is
    // open.
    for (DayConnection& connection : m_days)
        connection.db->Close();
}

namespace {
// Uses the same local time as the pages, so a record lands in the database of the day under which
// it is looked up.
BoomLogDay DayOf(const BoomMotionRecord& record)
{
    int year, month, day, hour, minute, second;
    BoomLogLocalTime(record.dwTime, year, month, day, hour, minute, second);
    return {static_cast<WORD>(year), static_cast<BYTE>(month), static_cast<BYTE>(day)};
}
}  // namespace

// The day's open database, or the one written longest ago reopened on the day; null when the
// day's database cannot be opened.
CBoomLogDb* CBoomMotionLog::DayDatabase(const BoomLogDay& day)
{
    DayConnection* chosen = nullptr;
    for (DayConnection& connection : m_days)
        if (connection.day == day && connection.db->IsOpen())
            chosen = &connection;
    if (!chosen) {
        // A closed connection is taken before an open one; of two open ones the one with the
        // smaller lastRound goes. With rounds 7 and 9 the connection of round 7 is reopened on the
        // new day.
        for (DayConnection& connection : m_days)
            if (!chosen || !connection.db->IsOpen() ||
                (chosen->db->IsOpen() && connection.lastRound < chosen->lastRound))
                chosen = &connection;
        // Set even if the opening fails. That does no harm, because a match needs an open
        // connection too.
        chosen->day = day;
        if (!chosen->db->OpenDate(day.year, day.month, day.day, TRUE))
            return nullptr;
    }
    chosen->lastRound = m_round;
    return chosen->db;
}

void CBoomMotionLog::Rollback(CBoomLogDb& db)
{
    try {
        db.Db().execDML(L"ROLLBACK TRANSACTION;");
    } catch (const CppSQLite3Exception& error) {
        ReportDbError("roll-back", error);
        // After a failed roll-back it is unknown whether a transaction is still open; closing the
        // connection ends it in any case.
        db.Close();  // the next record opens it again
        Sleep(10);
    }
}

bool CBoomMotionLog::InsertInTransaction(CBoomLogDb& db, const BoomMotionRecord* const* records, size_t count)
{
    static const std::wstring insert = InsertStatement();
    try {
        // One transaction for all the records makes them one commit, and a failure among them
        // leaves none of them stored.
        db.Db().execDML(L"BEGIN TRANSACTION;");
        CppSQLite3Statement statement = db.Db().compileStatement(insert.c_str());
        for (size_t r = 0; r < count; ++r) {
            // The statement is compiled once and used for every record, so each pass binds all
            // columns anew. BoomLogColumnValue widens the three field sizes to one number.
            for (int c = 0; c < BOOMLOG_VALUE_COLUMNS; ++c)
                statement.bind(c + 1, static_cast<long long>(BoomLogColumnValue(*records[r], c)));
            statement.execDML();
        }
        statement.finalize();
        db.Db().execDML(L"COMMIT TRANSACTION;");
        return true;
    } catch (const CppSQLite3Exception& error) {
        ReportDbError("write", error);
        // The statement was destroyed on leaving the try block, so none is open when the roll-back
        // runs.
        Rollback(db);
        return false;
    }
}

void CBoomMotionLog::WriteRecord(const BoomMotionRecord& record)
{
    if (!IsStorageReady()) {
        CloseDays();
        return;
    }
    // The gate is a plain mutex, so the caller must not hold it already.
    std::lock_guard<std::mutex> gate(m_writeGate);
    if (CBoomLogDb* db = DayDatabase(DayOf(record))) {
        const BoomMotionRecord* one = &record;
        InsertInTransaction(*db, &one, 1);
    }
}

void CBoomMotionLog::WriteRecords(std::vector<std::unique_ptr<BoomMotionRecord>>& records)
{
    // Counted once a round, so the days written in the same round have the same age for
    // DayDatabase.
    ++m_round;
    struct DayRecords {
        BoomLogDay day;
        std::vector<const BoomMotionRecord*> records;
    };
    // The groups borrow pointers; the records belong to the caller's vector, which must stay
    // unchanged until this returns. The groups keep the order in which their days first appear.
    std::vector<DayRecords> days;
    for (const auto& record : records) {
        const BoomLogDay day = DayOf(*record);
        auto group = std::find_if(days.begin(), days.end(), [&](const DayRecords& d) { return d.day == day; });
        if (group == days.end())
            group = days.insert(days.end(), DayRecords{day, {}});
        group->records.push_back(record.get());
    }
    for (const DayRecords& group : days) {
        // Asked again for each day, as the storage can go away between two groups.
        if (!IsStorageReady()) {
            CloseDays();
            return;  // the rest of the round is dropped
        }
        bool written = false;
        {
            std::lock_guard<std::mutex> gate(m_writeGate);
            CBoomLogDb* db = DayDatabase(group.day);
            // No database for the day: its records are dropped.
            written = !db || InsertInTransaction(*db, group.records.data(), group.records.size());
        }
        // A failed day is written again a record a transaction, so a bad record loses only itself.
        if (!written && group.records.size() > 1)
            for (const BoomMotionRecord* record : group.records)
                WriteRecord(*record);
    }
}

// The gate keeps this recorder's inserts out while the files are copied. The frame intake does not
// use it, so records go on being queued.
BOOL CBoomMotionLog::CopyLogTo(const CString& destination)
{
    std::lock_guard<std::mutex> gate(m_writeGate);
    return CopyFolderTree(destination, kBoomLogFolder);
}

// ---------------------------------------------------------------- queries

void CBoomMotionLog::QueryHours(const BoomLogDay& day, std::vector<BYTE>& hours)
{
    // Cleared first, so a day without a database leaves an empty list rather than the hours of the
    // day before.
    hours.clear();
    RunDayQuery(day, L"SELECT DISTINCT ucHour FROM tblBoomMotionLog ORDER BY ucHour ASC;", {},
                [&](CppSQLite3Query& query) {
                    for (; !query.eof(); query.nextRow())
                        hours.push_back(static_cast<BYTE>(FieldNumber(query, 0)));
                });
}

DWORD CBoomMotionLog::CountInHour(const BoomLogDay& day, BYTE hour)
{
    return SingleNumber(day, L"SELECT COUNT(*) FROM tblBoomMotionLog WHERE (ucHour=?);", {hour});
}

// MIN over no rows is NULL and comes back as 0. SQLite numbers an AUTOINCREMENT table from 1, so 0
// is the ID of no record.
DWORD CBoomMotionLog::MinIdInHour(const BoomLogDay& day, BYTE hour)
{
    return SingleNumber(day, L"SELECT MIN(ID) FROM tblBoomMotionLog WHERE (ucHour=?);", {hour});
}

// Offset 24 with limit 13 skips the hour's first 24 rows and returns up to 13. The order by ID
// keeps the pages steady while new records, which get higher IDs, are added.
void CBoomMotionLog::QueryPage(const BoomLogDay& day, BYTE hour, DWORD firstId, DWORD offset, BYTE limit,
                               std::vector<BoomMotionRecord>& records)
{
    records.clear();
    // An hour's IDs need not follow one another: the page is counted over the hour's rows.
    RunDayQuery(day,
                L"SELECT * FROM tblBoomMotionLog WHERE ((ID>=?) AND (ucHour=?)) ORDER BY ID ASC LIMIT ? OFFSET ?;",
                {static_cast<long long>(firstId), hour, limit, static_cast<long long>(offset)},
                [&](CppSQLite3Query& query) {
                    for (; !query.eof(); query.nextRow()) {
                        BoomMotionRecord record;
                        ReadRecord(query, record);
                        records.push_back(record);
                    }
                });
}

DWORD CBoomMotionLog::CountAll(const BoomLogDay& day)
{
    return SingleNumber(day, L"SELECT COUNT(*) FROM tblBoomMotionLog;", {});
}

// Gives 0 for an empty day, as MaxId does, so a caller that steps from MinId to MaxId has to test
// for 0 first.
DWORD CBoomMotionLog::MinId(const BoomLogDay& day)
{
    return SingleNumber(day, L"SELECT MIN(ID) FROM tblBoomMotionLog;", {});
}

DWORD CBoomMotionLog::MaxId(const BoomLogDay& day)
{
    return SingleNumber(day, L"SELECT MAX(ID) FROM tblBoomMotionLog;", {});
}

// FALSE stands for no such ID as well as for a day or query that failed; without a row, record is
// not written to.
BOOL CBoomMotionLog::QueryById(const BoomLogDay& day, DWORD id, BoomMotionRecord& record)
{
    bool found = false;
    RunDayQuery(day, L"SELECT * FROM tblBoomMotionLog WHERE (ID=?);", {static_cast<long long>(id)},
                [&](CppSQLite3Query& query) {
                    if (!query.eof()) {
                        ReadRecord(query, record);
                        found = true;
                    }
                });
    return found ? TRUE : FALSE;
}
