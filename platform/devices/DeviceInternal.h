#pragma once
// Internal to platform/devices: the pieces the stream devices and backends share.
#include <memory>
#include <string>
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/kernel/KernelObject.h"

// "unix:/x" -> ("unix", "/x"); "sim" -> ("sim", "").
void SplitBackendSpec(const std::string& spec, std::string& scheme, std::string& argument);

// A text from outside made safe for one line of standard error: control characters and bytes
// above 0x7E escaped, cut to a readable length.
std::string PrintableForLog(const std::string& text);

// The backends built into the platform.
std::unique_ptr<CanBackend> OpenNullCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<CanBackend> OpenUnixCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<CanBackend> OpenTcpCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<CanBackend> OpenSocketCanBackend(const std::string& argument, std::string* error);
std::unique_ptr<KeyBackend> OpenBenchKeyBackend(const std::string& argument, std::string* error);
std::unique_ptr<KeyBackend> OpenEvdevKeyBackend(const std::string& argument, std::string* error);

// The interface name a backend's frames are logged under.
std::string CanLogInterfaceName(const std::string& spec);

// The stream devices behind "CAN1:" and "KEY1:"; null with SetLastError done.
std::shared_ptr<KernelObject> OpenCanStreamDevice(DWORD access);
std::shared_ptr<KernelObject> OpenKeyStreamDevice(DWORD access);
