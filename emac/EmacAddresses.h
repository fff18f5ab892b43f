#pragma once
// The Ethernet adapter's default addresses: \VornZN\EmacSetting.ini, section TcpIp, each key
// falling back to its built-in value when the file or the key is missing or the value is not a
// dotted IPv4 address (then with one line on standard error). Shared by both network libraries,
// exported by neither.
#include <string>

struct EmacAddresses {
    std::wstring ipAddress;
    std::wstring defaultGateway;
    std::wstring subnetMask;
    std::wstring dns;  // also the address the route checks probe
    std::wstring wins;
};

// The built-in values.
EmacAddresses BuiltInEmacAddresses();
// Read from the file each call, so that a changed file counts at the next start; a bad value
// is reported when asked (the link library's start reads the file before its setters do).
EmacAddresses ReadEmacAddresses(bool reportBadValues = true);
