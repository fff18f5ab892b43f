#include "service/PumpTestLink.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "machine/MachineState.h"
#include "machine/PumpId.h"
#include "machine/ServerTime.h"
#include "netlink/KavoSocket.h"
#include "operation/RunPageDlg.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Wnd.h"
#include "ui/IniFile.h"

Relaxed<BYTE> LinkState{static_cast<BYTE>(LINK_NO_ROUTE)};
char MacAddressAnsi[32] = {};
WaterLogRecord LastWaterRecord;
DWORD LastWaterTick = 0;

namespace {

constexpr DWORD WATER_REPEAT_MS = 1200000;  // an unchanged state is stored again after 20 minutes
constexpr DWORD BULK_KIND_PAUSE_MS = 300;
constexpr DWORD DISPATCH_PAUSE_MS = 100;
constexpr DWORD DISPATCH_LIST_PAUSE_MS = 10;
constexpr DWORD DROP_REPORT_MS = 1000;
constexpr WPARAM TIMER_REQUEST_BULK_UPLOAD = 1;
constexpr WPARAM TIMER_REQUEST_END_LOGIN = 2;

// A thread that runs queued jobs in order, and whose sleeps end when it is stopped.
class JobWorker {
public:
    ~JobWorker() { Stop(); }
    void Post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_wake.notify_all();
    }
    // False when the worker was stopped meanwhile.
    bool Sleep(DWORD milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stop; });
    }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }
    void Restart()
    {
        Stop();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_thread = std::thread();
    }
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return (m_jobs.empty() && !m_busy) || m_stop; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                break;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            lock.unlock();
            job();
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
        m_idle.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

// The link's shared state: the send lock, the queue of received lines, the acknowledgement
// event and the threads.
struct LinkShared {
    std::mutex m_hSendMutex;
    std::mutex m_hLineQueueMutex;
    std::condition_variable m_lineQueued;
    std::deque<std::vector<std::string>> m_LineQueue;
    size_t m_waitingLines = 0;  // queued or being parsed; under m_hLineQueueMutex
    std::atomic<unsigned> m_droppedLines{0};
    unsigned long long m_droppedInAll = 0;  // the dispatcher's
    DWORD m_dropReportTick = 0;             // the dispatcher's
    std::mutex m_ackMutex;
    std::condition_variable m_ackSignal;
    bool m_waterAck = false;
    bool m_waterWake = false;  // a record stored or the link up
    bool m_stop = false;
    std::thread m_dispatcher;
    std::thread m_waterUploader;
    JobWorker m_uploads;  // item and bulk uploads
    JobWorker m_sender;   // heartbeat and login, so that the window thread never waits on a send
    CConnectServer m_link;
    CLineSplitter m_splitter;  // the window thread's
    std::atomic<HWND> m_runPage{nullptr};
    CRunPageDlg* m_runPageDlg = nullptr;  // the window thread's
    std::mutex m_pagesMutex;
    HWND m_pages[3] = {};  // 80, 81, 94

    ~LinkShared() { Stop(); }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> a(m_hLineQueueMutex);
            std::lock_guard<std::mutex> b(m_ackMutex);
            m_stop = true;
        }
        m_lineQueued.notify_all();
        m_ackSignal.notify_all();
        if (m_dispatcher.joinable())
            m_dispatcher.join();
        if (m_waterUploader.joinable())
            m_waterUploader.join();
        m_uploads.Stop();
        m_sender.Stop();
    }
    // Waits until stopped or the time has passed; false when stopped.
    bool Pause(DWORD milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_ackMutex);
        return !m_ackSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stop; });
    }
};

LinkShared& Shared()
{
    static LinkShared shared;
    return shared;
}

HWND LinkPage(int page)
{
    LinkShared& s = Shared();
    std::lock_guard<std::mutex> lock(s.m_pagesMutex);
    return page == 80 ? s.m_pages[0] : page == 81 ? s.m_pages[1] : page == 94 ? s.m_pages[2] : nullptr;
}

void PostToPage(int page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND window = LinkPage(page))
        ::PostMessage(window, message, wParam, lParam);
}

void RequestTimer(WPARAM request)
{
    if (HWND window = Shared().m_runPage.load())
        ::PostMessage(window, WM_TEST_LINK_TIMERS, request, 0);
}

bool LinkUp()
{
    const BYTE state = LinkState;
    return state >= 1 && state <= 5;
}

std::string PumpIdText() { return WideToUtf8(PumpId().GetString()); }

std::string FirstWord(const std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    return text.substr(begin, end - begin);
}

// Six numbers "%d-%d-%d %d:%d:%d" of a time text; false for anything else.
bool ReadTimeNumbers(const std::string& text, CalendarTime& t)
{
    return text.size() <= 31 &&
           std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second) ==
               6;
}

class RealWaterClock : public CWaterUploadClock {
public:
    bool Sleep(DWORD milliseconds) override { return Shared().Pause(milliseconds); }
    bool SleepUntilRecord(DWORD milliseconds) override
    {
        LinkShared& s = Shared();
        std::unique_lock<std::mutex> lock(s.m_ackMutex);
        s.m_ackSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [&] { return s.m_stop || s.m_waterWake; });
        s.m_waterWake = false;
        return !s.m_stop;
    }
    bool WaitForAck(DWORD milliseconds) override
    {
        LinkShared& s = Shared();
        std::unique_lock<std::mutex> lock(s.m_ackMutex);
        s.m_ackSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return s.m_stop || s.m_waterAck; });
        const bool acknowledged = s.m_waterAck;
        s.m_waterAck = false;
        return acknowledged && !s.m_stop;
    }
    void ClearAck() override
    {
        std::lock_guard<std::mutex> lock(Shared().m_ackMutex);
        Shared().m_waterAck = false;
    }
};

void WakeWaterUpload()
{
    LinkShared& s = Shared();
    {
        std::lock_guard<std::mutex> lock(s.m_ackMutex);
        s.m_waterWake = true;
    }
    s.m_ackSignal.notify_all();
}

void SignalWaterAck()
{
    LinkShared& s = Shared();
    {
        std::lock_guard<std::mutex> lock(s.m_ackMutex);
        s.m_waterAck = true;
    }
    s.m_ackSignal.notify_all();
}

// Lines dropped at a full queue, said at most once a second.
void ReportDroppedLines()
{
    LinkShared& s = Shared();
    const DWORD now = GetTickCount();
    if (s.m_droppedLines.load() == 0 || now - s.m_dropReportTick < DROP_REPORT_MS)
        return;
    const unsigned dropped = s.m_droppedLines.exchange(0);
    s.m_droppedInAll += dropped;
    s.m_dropReportTick = now;
    std::fprintf(stderr, "PumpTest: %u received lines dropped, the queue holds %zu at most (%llu in all)\n", dropped,
                 LINK_QUEUE_LINES, s.m_droppedInAll);
}

void LineDispatchThreadProc()
{
    LinkShared& s = Shared();
    for (;;) {
        std::deque<std::vector<std::string>> lists;
        {
            std::unique_lock<std::mutex> lock(s.m_hLineQueueMutex);
            s.m_lineQueued.wait_for(lock, std::chrono::milliseconds(DISPATCH_PAUSE_MS),
                                    [&] { return s.m_stop || !s.m_LineQueue.empty(); });
            if (s.m_stop)
                return;
            lists.swap(s.m_LineQueue);
        }
        ReportDroppedLines();
        while (!lists.empty()) {
            for (const std::string& line : lists.front())
                ParseServerRecord(line);
            {
                std::lock_guard<std::mutex> lock(s.m_hLineQueueMutex);
                s.m_waitingLines -= lists.front().size();
            }
            lists.pop_front();  // each list is given back as soon as it is parsed
            ReportDroppedLines();
            if (!s.Pause(DISPATCH_LIST_PAUSE_MS))
                return;
        }
    }
}

void WaterTestUploadThreadProc()
{
    RealWaterClock clock;
    long long last = -1;
    while (WaterUploadRound(clock, last, SendWaterTestRecord)) {
    }
}

void SendItems(BYTE kind, BYTE dataId)
{
    std::vector<TestItem> items;
    if (dataId == 0) {
        items = GetTestItems(kind);
    } else {
        const TestItem item = GetTestItem(kind, dataId);
        if (item.ucPumpTestID != 0)
            items.push_back(item);
    }
    const std::string text = FormatItemRecord(kind, items, false);
    if (!text.empty())
        SendToServer(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// ---------------------------------------------------------------- text conversions
char* WideToAnsiAlloc(const wchar_t* text)
{
    if (!text)
        return nullptr;
    const std::string converted = WideToUtf8(text);
    char* copy = static_cast<char*>(std::calloc(converted.size() + 1, 1));
    if (copy)
        std::memcpy(copy, converted.data(), converted.size());
    return copy;
}

wchar_t* AnsiToWideAlloc(const char* text)
{
    if (!text)
        return nullptr;
    const std::wstring converted = Utf8ToWide(text);
    wchar_t* copy = static_cast<wchar_t*>(std::calloc(converted.size() + 1, sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, converted.data(), converted.size());
    return copy;
}

// ---------------------------------------------------------------- times
bool ParseServerTimeText(const std::string& text, CalendarTime& time)
{
    CalendarTime t;
    if (!ReadTimeNumbers(text, t) || !IsRealTime(t))
        return false;
    time = t;
    return true;
}

std::string WaterTimeText(DWORD seconds)
{
    const CalendarTime t = CalendarFields(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

bool NamesBeginTime(const std::string& text, DWORD seconds)
{
    if (text == WaterTimeText(seconds))
        return true;
    CalendarTime t;
    if (!ReadTimeNumbers(text, t))
        return false;
    // Fields that are no calendar date (month 13, day 0) would count into another day.
    const CalendarTime back = CalendarFields(CalendarSecondsOf(t));
    return back.year == t.year && back.month == t.month && back.day == t.day && back.hour == t.hour &&
           back.minute == t.minute && back.second == t.second && CalendarSecondsOf(t) == seconds;
}

// ---------------------------------------------------------------- lines and records
std::vector<std::string> CLineSplitter::Split(const char* bytes, int count)
{
    std::string incoming;
    if (bytes && count > 0)
        incoming.assign(bytes, strnlen(bytes, static_cast<size_t>(count)));
    if (m_held.size() + incoming.size() > LINK_BUFFER_BYTES - 1)
        m_held.clear();
    m_held += incoming;
    if (m_held.size() > LINK_BUFFER_BYTES - 1)
        m_held.erase(0, m_held.size() - (LINK_BUFFER_BYTES - 1));

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < m_held.size(); ++i) {
        if (m_held[i] != '\r' && m_held[i] != '\n')
            continue;
        const size_t length = i - start;
        if (length > 0 && length <= LINK_LINE_CHARS)
            lines.push_back(m_held.substr(start, length));
        start = i + 1;
    }
    m_held.erase(0, start);
    return lines;
}

bool SplitServerRecord(const std::string& line, ServerRecord& record, int& kind)
{
    record.clear();
    if (line.size() > LINK_LINE_CHARS)
        return false;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find('|', start);
        const std::string field = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (bar == std::string::npos) {
            if (!field.empty())
                fields.push_back(field.substr(0, LINK_FIELD_CHARS));
            break;
        }
        fields.push_back(field.substr(0, LINK_FIELD_CHARS));
        start = bar + 1;
    }
    if (fields.size() < 3)
        return false;
    char* end = nullptr;
    const long number = std::strtol(fields[0].c_str(), &end, 10);
    if (end == fields[0].c_str() || number < 0 || number > 18)
        return false;
    if (FirstWord(fields[1]) != "BC")
        return false;
    // A pump number of nine or more digits makes the display's own identity longer.
    const std::string pumpId = FirstWord(fields[2]);
    if (pumpId.size() != 12 && pumpId != PumpIdText())
        return false;
    kind = static_cast<int>(number);
    record["ID"] = std::to_string(number);
    record["PUMPMAGIC"] = "BC";
    record["PUMPID"] = pumpId;
    for (size_t i = 3; i < fields.size(); ++i) {
        const size_t colon = fields[i].find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = FirstWord(fields[i].substr(0, colon));
        if (!key.empty())
            record.emplace(key, fields[i].substr(colon + 1));  // a key's first value stays
    }
    return true;
}

bool ItemResultOf(const std::string& value, BYTE& result)
{
    if (value.empty()) {
        result = TEST_NO_ITEM;
        return true;
    }
    size_t begin = 0, end = value.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(value[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(value[end - 1])))
        --end;
    if (begin == end) {
        result = TEST_NO_ITEM;
        return true;
    }
    unsigned number = 0;
    for (size_t i = begin; i < end; ++i) {
        if (value[i] < '0' || value[i] > '9') {
            result = TEST_NOT_JUDGED;
            return true;
        }
        number = number * 10 + static_cast<unsigned>(value[i] - '0');
        if (number > 255)
            return false;
    }
    result = static_cast<BYTE>(number);
    return true;
}

std::string FormatHeartbeat() { return "0|BC|" + PumpIdText() + "\r\n"; }

std::string FormatLogin() { return "1|BC|" + PumpIdText() + "|MAC:" + MacAddressAnsi + "\r\n"; }

std::string FormatItemRecord(BYTE kind, const std::vector<TestItem>& items, bool pendingOnly)
{
    if (!IsItemKind(kind))
        return {};
    std::string text = std::to_string(kind) + "|BC|" + PumpIdText();
    bool any = false;
    for (const TestItem& item : items) {
        if (item.tszValue[0] == L'\0')
            continue;
        if (pendingOnly ? item.ucResult != TEST_NOT_JUDGED : item.tszValue[0] == L'0')
            continue;
        text += "|" + WideToUtf8(item.tszCode) + ":" + WideToUtf8(item.tszValue);
        any = true;
    }
    return any ? text + "\r\n" : std::string();
}

std::string FormatWaterRecord(const WaterLogRecord& r)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "13|BC|%s|DSPID:%u|DSKSSJ:%s|DSKJST:%d|DSYKST:%d|DSGDY:%d|DSBSZT:%d|"
                  "DSPL:%d|DSHXCS:%d|DSZXTYL:%d|DSJBYL:%d|DSYW:%.1f\r\n",
                  PumpIdText().c_str(), r.DSPID, WaterTimeText(r.dwBeginDateTime).c_str(), r.ucWorkState,
                  r.ucRemoteControl, r.ucHighOrLowPressure, r.ucPumpState, r.ucPumpPercent, r.ucCommutateTimes,
                  r.ucMainSystemPressure, r.ucMillPressure, static_cast<double>(r.fOilTemperature));
    return text;
}

// ---------------------------------------------------------------- the server's records
BYTE ApplyItemResults(const ServerRecord& record, BYTE kind)
{
    BYTE lowest = TEST_NOT_JUDGED;
    if (record.empty() || !IsItemKind(kind))
        return lowest;
    const std::vector<std::wstring>& codes = TestItemCodes(kind);
    for (const auto& [key, value] : record) {
        const std::wstring code = Utf8ToWide(key);
        bool ofKind = false;
        for (const std::wstring& c : codes)
            ofKind = ofKind || c == code;
        BYTE result = 0;
        if (!ofKind || !ItemResultOf(value, result))
            continue;
        SetItemResultByCode(kind, code.c_str(), result, GetServerTime(), FALSE);
        lowest = LowestResult(lowest, result);
    }
    PersistItemAsync(kind, 0);
    const bool pumpStation = kind == PT_MAIN_PUMP_PARAMS || kind == PT_RELIEF_VALVE || kind == PT_PUMP_PRESSURES ||
                             kind == PT_MAIN_CYL_HOLD;
    PostToPage(pumpStation ? 81 : 80, WM_LINK_DATA, kind, lowest);
    return lowest;
}

bool AckWaterTestRecord(const ServerRecord& record)
{
    const auto found = record.find("DSKSSJ");
    if (found == record.end())
        return false;
    // Matched against the pending record's begin time as sent, whatever year it names.
    DWORD index = 0;
    const WaterLogRecord pending = GetPendingWaterLog(&index);
    if (pending.dwBeginDateTime == 0 || !NamesBeginTime(found->second, pending.dwBeginDateTime))
        return false;
    UpdateWaterLogResult(pending.dwBeginDateTime, TEST_PASS, GetServerTime());
    std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
    return PendingWaterIndex > index;
}

void ParseServerRecord(const std::string& line)
{
    ServerRecord record;
    int kind = 0;
    if (!SplitServerRecord(line, record, kind))
        return;
    if (kind == 1 || kind == 2) {
        const auto found = record.find("SJ");
        CalendarTime t;
        if (found == record.end() || !ParseServerTimeText(found->second, t))
            return;
        SYSTEMTIME st = {};
        st.wYear = static_cast<WORD>(t.year);
        st.wMonth = static_cast<WORD>(t.month);
        st.wDay = static_cast<WORD>(t.day);
        st.wHour = static_cast<WORD>(t.hour);
        st.wMinute = static_cast<WORD>(t.minute);
        st.wSecond = static_cast<WORD>(t.second);
        SetLocalTime(&st);
        if (ClockSyncCount < CLOCK_SYNC_BY_SERVER) {
            ServerTimeBase.Renew(CalendarSecondsOf(t));
            RequestTimer(TIMER_REQUEST_BULK_UPLOAD);
        }
        ClockSyncCount = CLOCK_SYNC_BY_SERVER;
        RequestTimer(TIMER_REQUEST_END_LOGIN);
    } else if (IsItemKind(kind)) {
        ApplyItemResults(record, static_cast<BYTE>(kind));
    } else if (kind == PT_WATER_PUMPING) {
        if (AckWaterTestRecord(record))
            SignalWaterAck();
    }
}

// ---------------------------------------------------------------- the run page's side
void StartTestLink(CRunPageDlg& page)
{
    LinkShared& s = Shared();
    s.m_runPage = page.GetSafeHwnd();
    s.m_runPageDlg = &page;
    CIniFile config;
    wchar_t address[16] = {};
    int port = 0;
    if (config.Load(L"\\VornZN\\NetConfig.ini")) {
        config.GetString(L"Server", L"IP", L"0.0.0.0", address, 15);
        port = config.GetInt(L"Server", L"Port", 0);
    } else {
        std::wcsncpy(address, L"0.0.0.0", 15);
    }
    config.Close();
    if (port > 0xFFFF) {
        std::fprintf(stderr, "PumpTest: NetConfig.ini port %d is no TCP port; no server\n", port);
        port = 0;
    }
    // 0.0.0.0 names no server.
    ConnectTestServer(address, static_cast<WORD>(port));
    if (!s.m_dispatcher.joinable())
        s.m_dispatcher = std::thread(LineDispatchThreadProc);
    if (!s.m_waterUploader.joinable())
        s.m_waterUploader = std::thread(WaterTestUploadThreadProc);
    if (const wchar_t* mac = CConnectServer::GetMacAddress()) {
        const std::string text = WideToUtf8(mac);
        std::snprintf(MacAddressAnsi, sizeof MacAddressAnsi, "%s", text.c_str());
    }
    page.SetTimer(RUN_TIMER_HEARTBEAT, LINK_HEARTBEAT_MS);
}

LRESULT OnLinkState(CRunPageDlg& page, WPARAM state)
{
    if (state == LINK_DOWN) {
        LinkState = 0;
    } else if (state <= LINK_CONNECTED) {
        LinkState = static_cast<BYTE>(LINK_CONNECTED);
        page.SetTimer(RUN_TIMER_LOGIN, LINK_LOGIN_MS);
        // Records that could not go while the link was down go now.
        WakeWaterUpload();
    } else {
        LinkState = static_cast<BYTE>(LINK_NO_ROUTE);
    }
    for (int number : {80, 81, 94})
        PostToPage(number, WM_LINK_STATE, state, 0);
    return 0;
}

LRESULT OnLinkData(CRunPageDlg&, WPARAM text, LPARAM count)
{
    LinkShared& s = Shared();
    std::vector<std::string> lines = s.m_splitter.Split(reinterpret_cast<const char*>(text), static_cast<int>(count));
    if (lines.empty())
        return 0;
    {
        // Lines that come while the queue is full are dropped (and counted).
        std::lock_guard<std::mutex> lock(s.m_hLineQueueMutex);
        const size_t room = LINK_QUEUE_LINES - std::min(s.m_waitingLines, LINK_QUEUE_LINES);
        if (lines.size() > room) {
            s.m_droppedLines.fetch_add(static_cast<unsigned>(lines.size() - room));
            lines.resize(room);
        }
        if (!lines.empty()) {
            s.m_waitingLines += lines.size();
            s.m_LineQueue.push_back(std::move(lines));
        }
    }
    s.m_lineQueued.notify_all();
    return 0;
}

LRESULT OnLinkTimerRequest(CRunPageDlg& page, WPARAM request)
{
    if (request == TIMER_REQUEST_BULK_UPLOAD)
        page.SetTimer(RUN_TIMER_BULK_UPLOAD, LINK_BULK_UPLOAD_MS);
    else if (request == TIMER_REQUEST_END_LOGIN && ClockSyncCount > CLOCK_SYNC_SETTINGS)
        page.KillTimer(RUN_TIMER_LOGIN);
    return 0;
}

int SendHeartbeat(CRunPageDlg&)
{
    Shared().m_sender.Post([] {
        const std::string text = FormatHeartbeat();
        SendToServer(text.data(), static_cast<int>(text.size()));
    });
    return 1;
}

void SendLogin(CRunPageDlg& page)
{
    if (ClockSyncCount > CLOCK_SYNC_SETTINGS) {
        page.KillTimer(RUN_TIMER_LOGIN);
        return;
    }
    Shared().m_sender.Post([] {
        const std::string text = FormatLogin();
        SendToServer(text.data(), static_cast<int>(text.size()));
    });
}

void StartBulkUpload(CRunPageDlg&)
{
    if (!PumpTestActive || !LinkUp())
        return;
    LinkShared& s = Shared();
    s.m_uploads.Post([&s] {
        for (BYTE kind : {5, 7, 8, 11, 12, 13, 15, 16, 17, 18}) {
            if (kind == CurrentTestKind)
                continue;
            SendPendingItems(kind);
            if (!s.m_uploads.Sleep(BULK_KIND_PAUSE_MS))
                return;
        }
    });
}

void StartItemUploadThread(BYTE kind, BYTE dataId)
{
    if (!IsItemKind(kind))
        return;
    Shared().m_uploads.Post([kind, dataId] { SendItems(kind, dataId); });
}

void SendPendingItems(BYTE kind)
{
    const std::string text = FormatItemRecord(kind, GetTestItems(kind), true);
    if (!text.empty())
        SendToServer(text.data(), static_cast<int>(text.size()));
}

void StoreWaterTestRecord(WaterLogRecord record)
{
    if (PumpTestMode != 1 || !TestLogOpened)
        return;
    const DWORD now = GetTickCount();
    const WaterLogRecord& last = LastWaterRecord;
    const bool same = record.ucWorkState == last.ucWorkState && record.ucRemoteControl == last.ucRemoteControl &&
                      record.ucHighOrLowPressure == last.ucHighOrLowPressure &&
                      record.ucPumpState == last.ucPumpState && record.ucPumpPercent == last.ucPumpPercent;
    if (same && now - LastWaterTick < WATER_REPEAT_MS)
        return;
    LastWaterTick = now;
    record.dwBeginDateTime = GetServerTime();
    record.ucResult = TEST_NOT_JUDGED;
    LastWaterRecord = record;
    InsertWaterLogAsync(record, WakeWaterUpload);
}

bool SendWaterTestRecord(const WaterLogRecord& record)
{
    if (!PumpTestActive || !LinkUp() || record.dwBeginDateTime == 0)
        return false;
    const std::string text = FormatWaterRecord(record);
    return SendToServer(text.data(), static_cast<int>(text.size())) > 0;
}

int SendToServer(const char* bytes, int count)
{
    LinkShared& s = Shared();
    std::lock_guard<std::mutex> lock(s.m_hSendMutex);
    return s.m_link.Send(bytes, count);
}

bool WaterUploadRound(CWaterUploadClock& clock, long long& last, bool (*send)(const WaterLogRecord&))
{
    DWORD index = 0;
    WaterLogRecord record = GetPendingWaterLog(&index);
    // A record without a begin time holds up none after it.
    if (record.dwBeginDateTime == 0 && PassOverUnsendableWaterLogs())
        record = GetPendingWaterLog(&index);
    if (record.dwBeginDateTime == 0 || static_cast<long long>(index) == last)
        return clock.SleepUntilRecord(WATER_IDLE_MS);
    clock.ClearAck();
    // A record that did not go gets no acknowledgement: no six minutes' wait for one.
    if (send(record) && clock.WaitForAck(WATER_ACK_WAIT_MS)) {
        DWORD pending = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
            pending = PendingWaterIndex;
        }
        if (pending > index) {
            last = index;
            return clock.Sleep(WATER_NEXT_MS);
        }
    }
    // No acknowledgement of this record: a pause, then the same record again.
    if (!clock.SleepUntilRecord(WATER_IDLE_MS))
        return false;
    last = -1;
    return true;
}

void ConnectTestServer(const wchar_t* address, WORD port)
{
    CRunPageDlg* page = Shared().m_runPageDlg;
    if (!page) {
        std::fprintf(stderr, "PumpTest: no test link runs (not in pump-test mode); nothing to connect\n");
        return;
    }
    // 0.0.0.0 names no server; a connect to it would reach this machine itself.
    const bool noServer = !address || !*address || std::wcscmp(address, L"0.0.0.0") == 0;
    page->m_Link.ConnectServer(page, noServer ? L"" : address, port);
}

void RegisterLinkPage(int page, CWnd* window)
{
    LinkShared& s = Shared();
    std::lock_guard<std::mutex> lock(s.m_pagesMutex);
    HWND handle = window ? window->GetSafeHwnd() : nullptr;
    if (page == 80)
        s.m_pages[0] = handle;
    else if (page == 81)
        s.m_pages[1] = handle;
    else if (page == 94)
        s.m_pages[2] = handle;
}

void StopTestLinkThreads() { Shared().Stop(); }
