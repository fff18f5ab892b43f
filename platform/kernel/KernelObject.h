#pragma once
// Internal to the platform: what a HANDLE stands for. Every kernel object, file and stream
// device is a KernelObject kept alive by the handle table until its last handle is closed.
#include <memory>
#include <string>
#include "platform/Kernel.h"

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Stream and file access; the defaults fail with ERROR_INVALID_HANDLE.
    virtual BOOL Read(void* buffer, DWORD count, DWORD* read);
    virtual BOOL Write(const void* buffer, DWORD count, DWORD* written);
    // Waitable objects (events, mutexes, threads); the default fails.
    virtual DWORD Wait(DWORD milliseconds);
};

HANDLE MakeHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool ReleaseHandle(HANDLE handle);

// Provided by platform/devices: opens the stream device "NAME1:" (name as given, with the
// colon), or returns null with SetLastError done.
std::shared_ptr<KernelObject> OpenStreamDevice(const std::wstring& name, DWORD access);

// Counts the calls of SetDeviceRoot, so that state kept in the root (the panel clock's offset)
// is read again after the root was set, as after a restart.
unsigned DeviceRootGeneration();
