/*
 * Checks CFile and CArchive against real files in a temporary root, comparing what lands on disk
 * with what the calls report. Two helpers open a file, put an archive with a 4096-byte buffer over
 * it, move the file and then transfer one block. The other tests use the classes directly to cover
 * buffering, seeking and open flags. Throughout, the archive is closed before its file, because
 * bytes may still wait in the buffer.
 */
#include <gtest/gtest.h>
#include <string>
#include "TempRoot.h"
#include "platform/AfxFile.h"

namespace {
// The settings files' block writer: open without truncation, else create; archive at a position.
uint64_t WriteBlock(const wchar_t* path, const std::string& bytes, uint32_t position)
{
    // Returns the length the file had before the write, so 0 can mean a new file, an empty one or
    // one that could not be opened.
    CFile file;
    // The first Open fails when the file is missing, and only then does the second one create it.
    // Creating at once would empty an existing file and lose the bytes around the block.
    if (!file.Open(path, CFile::modeWrite | CFile::modeNoTruncate | CFile::shareDenyNone) &&
        !file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return 0;
    const uint64_t length = file.GetLength();
    CArchive archive(&file, CArchive::store, 4096);
    // Moving the file under the archive works here because nothing is buffered yet. Position 65535
    // is a marker for the end of the file, not an offset.
    if (position == 0)
        file.SeekToBegin();
    else if (position == 65535)
        file.SeekToEnd();
    else
        file.Seek(position, CFile::begin);
    archive.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    archive.Flush();
    archive.Close();
    file.Close();
    return length;
}

// Reads up to count bytes and returns those that were there. A file that does not open gives an
// empty string and a length of 0, and position 65535 starts at the end, where nothing is left to
// read.
std::string ReadBlock(const wchar_t* path, uint32_t position, UINT count, uint64_t* length)
{
    CFile file;
    *length = 0;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return "";
    *length = file.GetLength();
    CArchive archive(&file, CArchive::load, 4096);
    if (position == 65535)
        file.SeekToEnd();
    else
        file.Seek(position, CFile::begin);
    std::string bytes(count, '\0');
    // Cuts the string to the bytes really read: asking for 10 at position 6 of an 8-byte file
    // leaves 2.
    bytes.resize(archive.Read(bytes.data(), count));
    archive.Close();
    return bytes;
}

TEST(AfxFile, BlockWriterPositions)
{
    TempRoot root;
    // Writing a file is what makes the folder, which opening a file for writing is not expected to
    // do.
    root.write("VornKW/.keep", "");
    const wchar_t* path = L"\\VornKW\\TimeQuery.vorn";
    EXPECT_EQ(WriteBlock(path, "abcdef", 0), 0u);  // created
    EXPECT_EQ(root.read("VornKW/TimeQuery.vorn"), "abcdef");
    EXPECT_EQ(WriteBlock(path, "XY", 0), 6u);  // overwrites the start, keeps the tail
    EXPECT_EQ(root.read("VornKW/TimeQuery.vorn"), "XYcdef");
    EXPECT_EQ(WriteBlock(path, "++", 65535), 6u);  // appends
    EXPECT_EQ(root.read("VornKW/TimeQuery.vorn"), "XYcdef++");
    EXPECT_EQ(WriteBlock(path, "m", 3), 8u);
    EXPECT_EQ(root.read("VornKW/TimeQuery.vorn"), "XYcmef++");

    uint64_t length = 0;
    EXPECT_EQ(ReadBlock(path, 0, 4, &length), "XYcm");
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(ReadBlock(path, 6, 10, &length), "++");  // short at the end
    EXPECT_EQ(ReadBlock(path, 65535, 4, &length), "");
    EXPECT_EQ(ReadBlock(L"\\VornKW\\Missing.vorn", 0, 4, &length), "");
    EXPECT_FALSE(root.exists("VornKW/Missing.vorn"));  // reading never creates
}

TEST(AfxFile, ArchiveBuffersAcrossItsSize)
{
    TempRoot root;
    std::string big(10000, '\0');
    // The pattern repeats every 26 bytes. Neither 1000 nor 4096 is a multiple of 26, so a block
    // that is lost or written twice shows up as a shift.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    CFile file;
    ASSERT_TRUE(file.Open(L"\\big.bin", CFile::modeCreate | CFile::modeReadWrite));
    {
        CArchive store(&file, CArchive::store, 4096);
        for (size_t at = 0; at < big.size(); at += 1000)
            store.Write(big.data() + at, 1000);
        // Ten writes make 10000 bytes, of which 2 * 4096 = 8192 have gone out and 1808 are still
        // in the buffer until Close.
        EXPECT_EQ(file.GetLength(), 8192u);  // two full buffers written, the rest waits
        store.Close();
    }
    EXPECT_EQ(file.GetLength(), big.size());
    EXPECT_EQ(file.GetPosition(), big.size());

    file.Seek(10, CFile::begin);
    {
        CArchive load(&file, CArchive::load, 4096);
        char bytes[5] = {};
        ASSERT_EQ(load.Read(bytes, 5), 5u);
        EXPECT_EQ(std::string(bytes, 5), big.substr(10, 5));
        std::string rest(6000, '\0');
        // Larger than the buffer, so the rest of the first buffer and further reads from the file
        // must join without a gap.
        ASSERT_EQ(load.Read(rest.data(), 6000), 6000u);
        EXPECT_EQ(rest, big.substr(15, 6000));
        load.Close();  // gives back what it read ahead
    }
    // 10 + 5 + 6000 = 6015, the end of what the caller took and not of what was buffered.
    EXPECT_EQ(file.GetPosition(), 6015u);
    EXPECT_EQ(file.Seek(-15, CFile::current), 6000u);
    // Seek returns the new position: one before the end of 10000 bytes is 9999, the last byte.
    EXPECT_EQ(file.Seek(-1, CFile::end), big.size() - 1);
    EXPECT_EQ(file.Seek(-100000, CFile::current), big.size() - 1);  // before the start: stays
    char last = 0;
    EXPECT_EQ(file.Read(&last, 1), 1u);
    EXPECT_EQ(last, big.back());
    EXPECT_EQ(file.Read(&last, 1), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(&last, 1), 0u);
}

TEST(AfxFile, OpenFlags)
{
    TempRoot root;
    root.write("keep.bin", "123456");
    CFile file;
    EXPECT_FALSE(file.Open(L"\\missing.bin", CFile::modeRead));
    // Writing without modeCreate does not make a file, which the fallback in WriteBlock depends
    // on.
    EXPECT_FALSE(file.Open(L"\\missing.bin", CFile::modeWrite | CFile::modeNoTruncate));
    EXPECT_FALSE(root.exists("missing.bin"));
    EXPECT_FALSE(file.Open(L"\\", CFile::modeRead));

    // modeNoTruncate takes away the emptying that modeCreate does by itself, so the six bytes
    // stay.
    ASSERT_TRUE(file.Open(L"\\keep.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetLength(), 6u);
    file.Close();
    ASSERT_TRUE(file.Open(L"\\keep.bin", CFile::modeRead));
    EXPECT_EQ(file.Write("x", 1), 0u);  // read-only
    file.Close();
    EXPECT_EQ(root.read("keep.bin"), "123456");
    ASSERT_TRUE(file.Open(L"\\keep.bin", CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u);  // create empties it
}
}  // namespace
