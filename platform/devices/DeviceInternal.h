#pragma once
// Internal to platform/devices: the pieces the stream devices and backends share.
#include <memory>
#include <string>
#include <type_traits>
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/NamedRegistry.h"

// "unix:/x" -> ("unix", "/x"); "sim" -> ("sim", "").
void SplitBackendSpec(const std::string& spec, std::string& scheme, std::string& argument);

// A text from outside made safe for one line of standard error: control characters and bytes
// above 0x7E escaped, cut to a readable length.
std::string PrintableForLog(const std::string& text);

// Opens "scheme:argument" with the factory registered for the scheme; kind names the backends
// in the error ("CAN", "key").
template <class Factory>
std::invoke_result_t<const Factory&, const std::string&, std::string*> OpenRegisteredBackend(
    const NamedRegistry<Factory>& registry, const char* kind, const std::string& spec, std::string* error)
{
    std::string scheme;
    std::string argument;
    SplitBackendSpec(spec, scheme, argument);
    const Factory factory = registry.Find(scheme);
    if (!factory) {
        if (error)
            *error = std::string("unknown ") + kind + " backend \"" + PrintableForLog(spec) + "\"";
        return nullptr;
    }
    std::string reason;
    auto backend = factory(argument, &reason);
    if (!backend && error)
        *error = std::string(kind) + " backend " + PrintableForLog(spec) + ": " +
                 (reason.empty() ? "cannot be opened" : reason);
    return backend;
}

// The backends built into the platform.
std::unique_ptr<CanBackend> OpenNullCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<CanBackend> OpenUnixCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<CanBackend> OpenTcpCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<CanBackend> OpenSocketCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<KeyBackend> OpenBenchKeyBackend(const std::string& argument, std::string* error);
std::unique_ptr<KeyBackend> OpenEvdevKeyBackend(const std::string& argument, std::string* error);

// FormatFrameLine appended to out, so that a sender can reuse its buffer.
void AppendFrameLine(const CanFrameRecord& frame, std::string& out);

// The interface name a backend's frames are logged under.
std::string CanLogInterfaceName(const std::string& spec);

// A handle of a stream device, with the checks its Read and Write make before the device is
// reached.
class StreamHandleObject : public KernelObject {
protected:
    explicit StreamHandleObject(DWORD access) : m_access(access) {}

    // Zeroes the count done, then checks that the handle was opened for the access the call
    // needs and that the buffer holds at least minimum bytes; false with SetLastError done.
    bool Admit(DWORD needed, const void* buffer, DWORD count, DWORD minimum, DWORD* done) const
    {
        if (done)
            *done = 0;
        if (!(m_access & needed)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (!buffer || count < minimum) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    }

    static BOOL Fail(DWORD error)
    {
        SetLastError(error);
        return FALSE;
    }

private:
    DWORD m_access;
};

// The stream devices behind "CAN1:" and "KEY1:"; null with SetLastError done.
std::shared_ptr<KernelObject> OpenCanStreamDevice(DWORD access);
std::shared_ptr<KernelObject> OpenKeyStreamDevice(DWORD access);
