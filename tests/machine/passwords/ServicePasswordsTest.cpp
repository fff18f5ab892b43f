// The service passwords: SHA-256, the salted hashes of the settings file and the fallback to
// the shipped defaults.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "machine/ServicePasswords.h"
#include "machine/Sha256.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

TEST(Sha256, KnownDigests)
{
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigestToHex(Sha256(c.input.data(), c.input.size())), c.digest) << c.input.size();
    // Fed in pieces across the block boundary, the same.
    CSha256 pieces;
    const std::string text(130, 'x');
    pieces.Update(text.data(), 63);
    pieces.Update(text.data() + 63, 2);
    pieces.Update(text.data() + 65, 65);
    EXPECT_EQ(DigestToHex(pieces.Final()), DigestToHex(Sha256(text.data(), text.size())));
}

class PasswordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("passwords-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_root / "VornZN");
        SetDeviceRoot(m_root.string());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    void Write(const std::string& text) { std::ofstream(m_root / "VornZN" / "ServicePasswords.ini") << text; }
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
    const std::string salt = "00112233445566778899aabbccddeeff";
    Write("; changed\nMaintenance=" + salt + ":" + HashServicePassword(salt, "12345678") + "\r\n");
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 12345678));
    EXPECT_FALSE(ServicePasswordMatches(ServicePassword::Maintenance, 75962439));
    // Leading zeros count as digits of the eight.
    Write("Maintenance=" + salt + ":" + HashServicePassword(salt, "00000042") + "\n");
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 42));
    // Entries not in the file keep their defaults.
    EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Wizard, 57204962));
}

TEST_F(PasswordFile, BrokenEntriesFallBackToTheDefault)
{
    const std::string salt = "00112233445566778899aabbccddeeff";
    const std::string broken[] = {
        "Maintenance=" + salt + "\n",                                    // no hash
        "Maintenance=zz:" + HashServicePassword(salt, "12345678") + "\n", // salt not hex
        "Maintenance=" + salt + ":abc\n",                               // hash too short
        "Maintenance=" + salt + ":" + std::string(64, 'g') + "\n",
        "",
    };
    for (const std::string& text : broken) {
        Write(text);
        EXPECT_TRUE(ServicePasswordMatches(ServicePassword::Maintenance, 75962439)) << text;
        EXPECT_FALSE(ServicePasswordMatches(ServicePassword::Maintenance, 12345678)) << text;
    }
    EXPECT_TRUE(HashServicePassword("xyz", "12345678").empty());
}

}  // namespace
