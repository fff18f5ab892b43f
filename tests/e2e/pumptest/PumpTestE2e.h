#pragma once
// The pump program in pump-test mode against a test server on the loopback: the device's
// settings pointing at the server, the machine's number, and reads of the test log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ControllerScript.h"

namespace testsupport {

class PumpTestE2e : public ControllerE2e {
protected:
    explicit PumpTestE2e(const std::string& tag) : ControllerE2e(tag) {}

    // Pump-test mode on, the server at 127.0.0.1:port, the route probe on the loopback.
    void PrepareDevice(int port)
    {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(pump.RootDir()) / "VornZN";
        if (!fs::exists(folder)) {
            fs::create_directories(pump.RootDir());
            fs::copy(fs::path(PUMP_SOURCE_DIR) / "resources" / "VornZN", folder, fs::copy_options::recursive);
        }
        std::ofstream(folder / "PumpTest.ini") << "[PumpTest]\r\nEnable = 1\r\n";
        std::ofstream(folder / "NetConfig.ini") << "[Server]\r\nIP = 127.0.0.1\r\nPort = " << port << "\r\n";
        std::ofstream(folder / "EmacSetting.ini")
            << "[TcpIp]\nIpAddress=192.168.1.230\nDefaultGateway=192.168.1.1\nSubnetmask=255.255.255.0\n"
               "DNS=127.0.0.1\nWINS=192.168.1.1\n";
    }
    // The controller's start-up, then the machine's number in the frame of its initial
    // parameters: series 7 and the serial as eight hexadecimal digits, little-endian
    // ("39300000": 12345, which makes the identity 07BC00012345).
    void StartWithPumpNumber(const std::string& serialBytes)
    {
        PlayStartUpToTheRunPage();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(peer.SendLine("1C1F1705#07323334" + serialBytes));
    }
    // The first column of the first row, or empty.
    std::string Sql(const std::string& query)
    {
        sqlite3* db = nullptr;
        std::string text;
        const std::string path = pump.RootDir() + "/VornKW/PumpTestLog_V2.db";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return text;
    }
    bool WaitForSql(const std::string& query, const std::string& value)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return Sql(query) == value;
            },
            kTimeoutMs, 1);
    }
};

}  // namespace testsupport
