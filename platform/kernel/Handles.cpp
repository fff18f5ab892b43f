// The handle table and the thread's last error.
#include <cstdint>
#include <map>
#include <mutex>
#include "platform/kernel/KernelObject.h"

namespace {
// Turns handle values into shared kernel objects and keeps one error code per thread. MakeHandle
// stores an object under a fresh number, LookupHandle hands out a further reference to it, and
// CloseHandle drops the table's own reference through ReleaseHandle. One mutex guards both the map
// and the counter.
thread_local DWORD t_lastError = ERROR_SUCCESS;

struct HandleTable {
    std::mutex lock;
    std::map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handle values are never reused, so a stale handle never reaches a newer object.
    uintptr_t next = 0x1000;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable;  // outlives the worker threads at exit
    return *table;
}
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

BOOL KernelObject::Read(void*, DWORD, DWORD* read)
{
    if (read)
        *read = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL KernelObject::Write(const void*, DWORD, DWORD* written)
{
    if (written)
        *written = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD KernelObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE MakeHandle(std::shared_ptr<KernelObject> object)
{
    if (!object)
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t value = table.next;
    // Advanced under the same lock as the insert, so two threads cannot get one value: first
    // 0x1000, then 0x1004.
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    // The shared_ptr is copied under the lock, so the object survives a CloseHandle on another
    // thread while the caller uses it.
    return it == table.objects.end() ? nullptr : it->second;
}

bool ReleaseHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    // Declared before the guard, so it is destroyed after the unlock; a destructor that closes
    // another handle would otherwise deadlock on this non-recursive mutex.
    std::shared_ptr<KernelObject> last;  // destroyed outside the table's lock
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end())
        return false;
    last = std::move(it->second);
    table.objects.erase(it);
    return true;
}

BOOL CloseHandle(HANDLE handle)
{
    if (!ReleaseHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
