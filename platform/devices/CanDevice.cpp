// "CAN1:": the frame device. One whole 12-byte record per read or write; a read with nothing
// waiting returns at once with 0 bytes. Every handle shares the one open backend.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include "platform/devices/DeviceInternal.h"

namespace {
// The cyclic calls pass a count of 8 and the immediate one 12, both with a 12-byte record.
constexpr DWORD kMinRecordCount = 8;

// The lock guards the file pointer, which is null while logging is off.
class CanLog {
public:
    bool Open(const std::string& hostPath, std::string* error)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_file)
            std::fclose(m_file);
        // Cleared before the new open, so an empty path or a failed open leaves logging off.
        m_file = nullptr;
        if (hostPath.empty())
            return true;
        m_file = std::fopen(hostPath.c_str(), "ae");
        if (!m_file) {
            if (error)
                *error = "CAN log " + PrintableForLog(hostPath) + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }

    void Append(const CanFrameRecord& frame, const std::string& iface)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_file)
            return;
        double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::string line = FormatCandumpLogLine(frame, now, iface) + "\n";
        // Flushed line by line, so the frames logged so far are in the file even if the program
        // ends abruptly. A full disk is reported once, not for each frame.
        if (std::fputs(line.c_str(), m_file) < 0 || std::fflush(m_file) != 0) {
            if (!m_reported)
                std::fprintf(stderr, "CAN log: write failed: %s\n", std::strerror(errno));
            m_reported = true;
        }
    }

private:
    std::mutex m_lock;
    FILE* m_file = nullptr;
    bool m_reported = false;
};

CanLog& Log()
{
    static CanLog* log = new CanLog;  // outlives the worker threads at exit
    return *log;
}

// The open backend behind every "CAN1:" handle.
class CanLink {
public:
    CanLink(std::unique_ptr<CanBackend> backend, std::string iface)
        : m_backend(std::move(backend)), m_iface(std::move(iface)) {}

    // The log is written with the lock still held, so its order is the order in which frames
    // passed the backend. Send takes the same lock, so a backend that waited in here would hold up
    // senders. The link's lock is taken first, then the log's.
    bool Receive(CanFrameRecord& frame)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_backend->Receive(frame))
            return false;
        Log().Append(frame, m_iface);
        return true;
    }

    bool Send(const CanFrameRecord& frame)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A frame the backend did not take is not logged.
        if (!m_backend->Send(frame))
            return false;
        Log().Append(frame, m_iface);
        return true;
    }

private:
    std::mutex m_lock;
    std::unique_ptr<CanBackend> m_backend;
    std::string m_iface;
};

class CanHandleObject : public StreamHandleObject {
public:
    CanHandleObject(std::shared_ptr<CanLink> link, DWORD access)
        : StreamHandleObject(access), m_link(std::move(link))
    {
    }

    // Finding no frame is a success, not an error. The count is not the size of the buffer: 8 is
    // admitted, yet a whole record is stored, so the buffer must have room for it.
    BOOL Read(void* buffer, DWORD count, DWORD* read) override
    {
        if (!Admit(GENERIC_READ, buffer, count, kMinRecordCount, read))
            return FALSE;
        CanFrameRecord frame;
        if (m_link->Receive(frame)) {
            StoreCanFrameRecord(frame, static_cast<uint8_t*>(buffer));
            if (read)
                *read = CAN_FRAME_RECORD_SIZE;
        }
        return TRUE;
    }

    BOOL Write(const void* buffer, DWORD count, DWORD* written) override
    {
        if (!Admit(GENERIC_WRITE, buffer, count, kMinRecordCount, written))
            return FALSE;
        if (!m_link->Send(LoadCanFrameRecord(static_cast<const uint8_t*>(buffer))))
            return Fail(ERROR_WRITE_FAULT);
        if (written)
            *written = CAN_FRAME_RECORD_SIZE;
        return TRUE;
    }

private:
    std::shared_ptr<CanLink> m_link;
};

// The lock guards both the spec and the link. The link is null until the first open and again
// after each change of the spec.
struct CanDeviceTable {
    std::mutex lock;
    std::string spec = "sim";
    std::shared_ptr<CanLink> link;
};

CanDeviceTable& Table()
{
    static CanDeviceTable* table = new CanDeviceTable;  // outlives the worker threads at exit
    return *table;
}

// With the table locked.
bool OpenLink(CanDeviceTable& table, std::string* error)
{
    if (table.link)
        return true;
    // A failure leaves the link empty, so the next open tries the backend again.
    std::unique_ptr<CanBackend> backend = OpenCanBackend(table.spec, error);
    if (!backend)
        return false;
    table.link = std::make_shared<CanLink>(std::move(backend), CanLogInterfaceName(table.spec));
    return true;
}
}  // namespace

// Opens nothing itself: a spec that does not work shows only at the next StartCanDevice or the
// next open of the device.
void ConfigureCanDevice(const std::string& spec)
{
    CanDeviceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.spec = spec;
    table.link.reset();  // open handles keep the old link until they are closed
}

bool ConfigureCanLog(const std::string& hostPath, std::string* error)
{
    return Log().Open(hostPath, error);
}

void ConfigureCanLog(const std::string& hostPath)
{
    std::string error;
    if (!ConfigureCanLog(hostPath, &error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

// Opens the backend ahead of the first handle, so the caller learns of a failure at once; later
// opens find the link and reuse it.
bool StartCanDevice(std::string* error)
{
    CanDeviceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return OpenLink(table, error);
}

// Works without StartCanDevice too, as the link is opened on demand. On failure the caller gets
// null with ERROR_NOT_READY as the last error, and the reason goes to stderr.
std::shared_ptr<KernelObject> OpenCanStreamDevice(DWORD access)
{
    CanDeviceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    std::string error;
    if (!OpenLink(table, &error)) {
        std::fprintf(stderr, "CAN1: %s\n", error.c_str());
        SetLastError(ERROR_NOT_READY);
        return nullptr;
    }
    return std::make_shared<CanHandleObject>(table.link, access);
}
