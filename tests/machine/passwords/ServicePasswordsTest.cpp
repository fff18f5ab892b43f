// The service passwords: the Argon2id entries of the settings file, the fallback to the shipped
// defaults, and files of the older salted SHA-256 form, which are read and rewritten.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "machine/ServicePasswords.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace fs = std::filesystem;

namespace {

// The older form's hash, known from the file it shipped in: the same digest as before.
TEST(OlderForm, HashIsTheSaltedSha256Chain)
{
    EXPECT_EQ(HashServicePassword("5e72b8a10c3d94f6b2e17a08d5c94f3b", "75962439"),
              "80634127fcc172ec6fcd2d618ca0e81f7239ab91b139d1be1d0a7b6ee77a47e8");
    EXPECT_EQ(HashServicePassword("3f9a2c71d0e84b56a1c7e2f09b38d465", "57204962"),
              "aa10518f537487ba439bfcd1e59b31350cd3bdcb656c0f4204cd953be0babde2");
    EXPECT_TRUE(HashServicePassword("xyz", "12345678").empty());
}

class PasswordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("passwords-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_root / "VornZN");
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
    }
    void TearDown() override
    {
        SetStorageReady(true);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    void Write(const std::string& text) { std::ofstream(m_root / "VornZN" / "ServicePasswords.ini") << text; }
    std::string Read() const
    {
        std::ifstream in(m_root / "VornZN" / "ServicePasswords.ini");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void InstallShippedFile()
    {
        fs::copy_file(fs::path(PUMP_SOURCE_DIR) / "resources/VornZN/ServicePasswords.ini",
                      m_root / "VornZN" / "ServicePasswords.ini", fs::copy_options::overwrite_existing);
    }
    fs::path m_root;
};

// The shipped file and the built-in fallback both hold the four default values.
TEST_F(PasswordFile, ShippedDefaultsMatchAndNothingElseDoes)
{
    struct Case {
        ServicePassword which;
        DWORD value;
    } defaults[] = {{ServicePassword::Wizard, 57204962}, {ServicePassword::Menu, 52947061},
                    {ServicePassword::FaultHistory, 64508172}, {ServicePassword::Maintenance, 75962439}};
    for (bool shipped : {true, false}) {
        if (shipped)
            InstallShippedFile();
        else
            fs::remove(m_root / "VornZN" / "ServicePasswords.ini");
        for (const Case& c : defaults) {
            EXPECT_TRUE(ServicePasswordMatches(c.which, c.value)) << ServicePasswordName(c.which) << shipped;
            EXPECT_FALSE(ServicePasswordMatches(c.which, c.value + 1)) << ServicePasswordName(c.which);
            EXPECT_FALSE(ServicePasswordMatches(c.which, 0));
        }
        EXPECT_FALSE(ServicePasswordMatches(ServicePassword::Menu, 75962439));
        EXPECT_FALSE(ServicePasswordMatches(ServicePassword::Maintenance, 100000000u + 75962439u));
    }
    // The settings file holds no password in the clear.
    InstallShippedFile();
    std::ifstream in(m_root / "VornZN" / "ServicePasswords.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* clear : {"57204962", "52947061", "64508172", "75962439"})
        EXPECT_EQ(text.find(clear), std::string::npos) << clear;
}

TEST_F(PasswordFile, AChangedEntryReplacesTheDefault)
{
    const std::string entry = ServicePasswordEntry("12345678");
    ASSERT_EQ(entry.rfind("$argon2id$", 0), 0u) << entry;
    EXPECT_NE(ServicePasswordEntry("12345678"), entry);  // a salt of its own each time
    Write("; changed\nMaintenance=" + entry + "\r\n");
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 12345678));
    EXPECT_FALSE(ServicePasswordMatches(ServicePassword::Maintenance, 75962439));
    // Leading zeros count as digits of the eight.
    Write("Maintenance=" + ServicePasswordEntry("00000042") + "\n");
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 42));
    // Entries not in the file keep their defaults.
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Wizard, 57204962));
}

TEST_F(PasswordFile, BrokenEntriesFallBackToTheDefault)
{
    const std::string salt = "00112233445566778899aabbccddeeff";
    std::string entry = ServicePasswordEntry("12345678");
    const std::string costly = entry.replace(entry.find("m=32768"), 7, "m=4194304");  // 4 GiB a check
    const std::string broken[] = {
        "Maintenance=" + salt + "\n",                                    // no hash
        "Maintenance=zz:" + HashServicePassword(salt, "12345678") + "\n", // salt not hex
        "Maintenance=" + salt + ":abc\n",                               // hash too short
        "Maintenance=" + salt + ":" + std::string(64, 'g') + "\n",
        "Maintenance=$argon2i$v=19$m=32768,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaA\n",  // not Argon2id
        "Maintenance=" + costly + "\n",
        "",
    };
    for (const std::string& text : broken) {
        Write(text);
        EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 75962439)) << text;
        EXPECT_FALSE(ServicePasswordMatches(ServicePassword::Maintenance, 12345678)) << text;
    }
}

// A device that still has the file of the older form: the first check rewrites it, every hash
// hashed again with Argon2id; the same numbers open the same entries, and other lines stay.
TEST_F(PasswordFile, OlderFileIsRewrittenAndKeepsItsPasswords)
{
    const std::string salt = "00112233445566778899aabbccddeeff";
    const std::string changed = HashServicePassword(salt, "12345678");
    fs::copy_file(fs::path(PUMP_SOURCE_DIR) / "tests/machine/passwords/fixtures/OlderServicePasswords.ini",
                  m_root / "VornZN" / "ServicePasswords.ini",
                  fs::copy_options::overwrite_existing);
    std::string text = Read();
    text.replace(text.find("FaultHistory="), std::string("FaultHistory=").size() + 32 + 1 + 64,
                 "FaultHistory=" + salt + ":" + changed);
    Write(text + "; kept note\n");

    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::FaultHistory, 12345678));
    const std::string rewritten = Read();
    EXPECT_EQ(rewritten.find(changed), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("80634127fcc172ec"), std::string::npos) << rewritten;  // Maintenance's old hash
    EXPECT_EQ(rewritten.find("SHA-256 of the salt"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("FaultHistory=" + salt + ":$argon2id$"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("; kept note\n"), std::string::npos) << rewritten;
    EXPECT_FALSE(fs::exists(m_root / "VornZN" / "ServicePasswords.ini.new"));

    struct Case {
        ServicePassword which;
        DWORD value;
    } now[] = {{ServicePassword::Wizard, 57204962}, {ServicePassword::Menu, 52947061},
               {ServicePassword::FaultHistory, 12345678}, {ServicePassword::Maintenance, 75962439}};
    for (const Case& c : now) {
        EXPECT_TRUE(ServicePasswordMatches(c.which, c.value)) << ServicePasswordName(c.which);
        EXPECT_FALSE(ServicePasswordMatches(c.which, c.value - 1)) << ServicePasswordName(c.which);
    }
    EXPECT_FALSE(ServicePasswordMatches(ServicePassword::FaultHistory, 64508172));
    EXPECT_EQ(Read(), rewritten);  // rewritten once
}

// With the storage not ready the older file is not touched, and its hashes still check.
TEST_F(PasswordFile, OlderFileWaitsForTheStorage)
{
    fs::copy_file(fs::path(PUMP_SOURCE_DIR) / "tests/machine/passwords/fixtures/OlderServicePasswords.ini",
                  m_root / "VornZN" / "ServicePasswords.ini",
                  fs::copy_options::overwrite_existing);
    const std::string before = Read();
    SetStorageReady(false);
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 75962439));
    EXPECT_FALSE(ServicePasswordMatches(ServicePassword::Maintenance, 75962438));
    EXPECT_EQ(Read(), before);
    SetStorageReady(true);
    UpgradeServicePasswordFile();
    EXPECT_NE(Read(), before);
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 75962439));
}

}  // namespace
