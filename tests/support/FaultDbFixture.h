#pragma once
// A device root of its own with VornKW and a fresh Fault.db open, the mutex made, Chinese, no
// page requested and the fault ring empty; all of it gone after the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/FaultDatabase.h"
#include "machine/MachineState.h"
#include "operation/FaultLogging.h"
#include "operation/SQLiteMutex.h"
#include "platform/Files.h"

namespace testsupport {

class FaultDbFixture : public ::testing::Test {
protected:
    // A mkdtemp pattern such as "/tmp/pump-records-XXXXXX".
    explicit FaultDbFixture(const char* rootPattern) : m_rootPattern(rootPattern) {}

    void SetUp() override
    {
        std::string pattern = m_rootPattern;
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
        SetFaultDatabase(nullptr);
        OpenFaultDatabase();
        ASSERT_TRUE(FaultDatabase().isOpen());
        ASSERT_TRUE(CreateSQLiteMutex());
        theMachineState.FaultDbReopen = 0;
        theMachineState.Language = 0;
        theMachineState.RequestedPage = 0;
        FaultLogSeq = 1;
        FaultLogTotal = 0;
    }
    void TearDown() override
    {
        FaultDatabase().close();
        SetStorageReady(true);
        theMachineState.Language = 0;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::filesystem::path m_root;

private:
    const char* m_rootPattern;
};

}  // namespace testsupport
