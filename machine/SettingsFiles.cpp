// The small settings files of the data folder, the block reader and writer, the display
// identity and the storage gate.
//
// Every record is built in, or taken from, a plain byte table laid out as the file is, so the
// files read the same here and on the panel. A record is taken into memory only when it was
// read whole (InitParam.vorn excepted, whose bytes are taken as far as they go); a short file
// leaves what memory held and is written whole again by the next save.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include "machine/CanGlobals.h"
#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "platform/AfxFile.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace {

// ---- files
const wchar_t kInitParamFile[] = L"\\VornKW\\InitParam.vorn";
const wchar_t kModifyFlagFile[] = L"\\VornKW\\ModifyFlag.vorn";
const wchar_t kLanguageFile[] = L"\\VornKW\\Ch_En.vorn";
const wchar_t kHoldPressureFile[] = L"\\VornKW\\SysSupPress.vorn";
const wchar_t kDestroySupFile[] = L"\\VornKW\\DestroySupFile.vorn";
const wchar_t kInclAlarmFile[] = L"\\VornKW\\InclAlarRecdTxt.vorn";
const wchar_t kErrorInfoFile[] = L"\\VornKW\\ErrorInfo.vorn";
const wchar_t kIdentityFile[] = L"\\VornZN\\KavoInfo.txt";

// ---- InitParam.vorn (28 bytes)
//   0-23  ParamBlock[1][8..31], the initial parameters
//   24-27 SavedMachineConfig[0..3]
constexpr int INITPARAM_BLOCK_FIRST = 8;
constexpr int INITPARAM_PARAM_BYTES = 24;
constexpr int INITPARAM_CONFIG_BYTES = 4;

// ---- ModifyFlag.vorn (10 bytes)
//   0-5   status bytes of groups 3, 4, 5, 6, 7, 10 (bit 7: modified by the user)
//   6-9   LastServiceHours, u32
constexpr int MODIFY_FLAG_BYTES = 10;
constexpr int MODIFY_STATUS_BYTES = STATUS_GROUP_COUNT;
constexpr int MODIFY_HOURS_OFFSET = 6;
constexpr BYTE MODIFIED_BIT = 0x80;

// ---- InclAlarRecdTxt.vorn (2804 bytes)
//   0-3   InclAlarmCount, u32
//   4+28k record k: year, month, day, hour, minute, second, choice, each u32
constexpr int INCL_COUNT_BYTES = 4;
constexpr int INCL_RECORD_BYTES = 28;
constexpr int INCL_FILE_BYTES = INCL_COUNT_BYTES + INCL_ALARM_RECORDS * INCL_RECORD_BYTES;
static_assert(INCL_FILE_BYTES == 2804, "InclAlarRecdTxt.vorn is 2804 bytes");
// The fields of a record, in file order.
constexpr int INCL_RECORD_FIELDS = 7;
constexpr DWORD InclAlarmRecord::*kInclRecordFields[INCL_RECORD_FIELDS] = {
    &InclAlarmRecord::year,   &InclAlarmRecord::month,  &InclAlarmRecord::day,    &InclAlarmRecord::hour,
    &InclAlarmRecord::minute, &InclAlarmRecord::second, &InclAlarmRecord::choice,
};
static_assert(INCL_RECORD_FIELDS * 4 == INCL_RECORD_BYTES, "seven u32 fields a record");

// ---- KavoInfo.txt: the first 19 bytes
constexpr int IDENTITY_BYTES = 19;
constexpr int IDENTITY_KIND_BYTE = 18;
constexpr BYTE IDENTITY_KIND_LONG = 10;

// Block reader and writer: 65535 stands for the end of the file.
constexpr DWORD BLOCK_POSITION_END = 65535;
constexpr int BLOCK_ARCHIVE_BUFFER = 4096;

const wchar_t* const kLanguageFolders[] = {
    L"\\VornZN\\languages\\CH\\",  L"\\VornZN\\languages\\EN\\",  L"\\VornZN\\languages\\FR\\",
    L"\\VornZN\\languages\\GR\\",  L"\\VornZN\\languages\\ITA\\", L"\\VornZN\\languages\\TUR\\",
    L"\\VornZN\\languages\\SPN\\",
};

void Report(const char* routine, const wchar_t* path, const char* what)
{
    std::fprintf(stderr, "%s: %s: %s\n", routine, WideToUtf8(path).c_str(), what);
}

// The file as it is, else a new empty one (record writers, and the readers that create
// their file).
FILE* OpenOrCreateRecord(const char* routine, const wchar_t* path)
{
    if (FILE* file = _wfopen(path, L"r+b"))
        return file;
    if (FILE* file = _wfopen(path, L"w+b"))
        return file;
    Report(routine, path, std::strerror(errno));
    return nullptr;
}

// One fwrite of the whole record from the start; 1 only when it reached the file.
int WriteWholeRecord(const char* routine, const wchar_t* path, const BYTE* bytes, size_t count)
{
    FILE* file = OpenOrCreateRecord(routine, path);
    if (!file)
        return 0;
    const bool whole = std::fwrite(bytes, 1, count, file) == count;
    const bool closed = std::fclose(file) == 0;
    if (!whole || !closed) {
        Report(routine, path, "the record was not written whole");
        return 0;
    }
    return 1;
}

// Reads up to count bytes from the start and closes the file; the number read.
size_t ReadRecord(FILE* file, BYTE* bytes, size_t count)
{
    const size_t read = std::fread(bytes, 1, count, file);
    std::fclose(file);
    return read;
}

void SeekBlock(CFile& file, DWORD position)
{
    if (position == 0)
        file.SeekToBegin();
    else if (position == BLOCK_POSITION_END)
        file.SeekToEnd();
    else
        file.Seek(position, CFile::begin);
}

BYTE PackPair(BYTE high, BYTE low)
{
    return static_cast<BYTE>((high * 16 + low) & 0xFF);
}

}  // namespace

int IsStorageReady()
{
    return (ReadDeviceStatusWord() & STORAGE_READY_BIT) ? 1 : 0;
}

// ---- record writers

int CMachineState::SaveInitParams()
{
    if (!IsStorageReady())
        return 0;
    BYTE record[INITPARAM_PARAM_BYTES + INITPARAM_CONFIG_BYTES];
    for (int i = 0; i < INITPARAM_PARAM_BYTES; ++i)
        record[i] = ParamBlock[1][INITPARAM_BLOCK_FIRST + i];
    for (int i = 0; i < INITPARAM_CONFIG_BYTES; ++i)
        record[INITPARAM_PARAM_BYTES + i] = SavedMachineConfig[i];
    return WriteWholeRecord("SaveInitParams", kInitParamFile, record, sizeof record);
}

int CMachineState::SaveModifyFlags()
{
    if (!IsStorageReady())
        return 0;
    return WriteWholeRecord("SaveModifyFlags", kModifyFlagFile, ModifyFlags, MODIFY_FLAG_BYTES);
}

int CMachineState::SaveLanguage()
{
    if (!IsStorageReady())
        return 0;
    const BYTE language = Language;
    return WriteWholeRecord("SaveLanguage", kLanguageFile, &language, 1);
}

int CMachineState::SaveHoldPressureRecord()
{
    if (!IsStorageReady())
        return 0;
    BYTE record[HOLD_RECORD_BYTES];
    for (int i = 0; i < HOLD_RECORD_BYTES; ++i)
        record[i] = HoldPressureRecord[i];
    return WriteWholeRecord("SaveHoldPressureRecord", kHoldPressureFile, record, sizeof record);
}

int SaveInclinationAlarmRecord(int k)
{
    if (!IsStorageReady())
        return 0;
    if (k < 0 || k >= INCL_ALARM_RECORDS) {
        std::fprintf(stderr, "SaveInclinationAlarmRecord: record %d outside 0..%d, nothing written\n", k,
                     INCL_ALARM_RECORDS - 1);
        return 0;
    }
    CMachineState& state = theMachineState;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    InclAlarmRecord& record = state.InclAlarmRecords[k];
    record.year = now.wYear;
    record.month = now.wMonth;
    record.day = now.wDay;
    record.hour = now.wHour;
    record.minute = now.wMinute;
    record.second = now.wSecond;

    BYTE bytes[INCL_FILE_BYTES];
    PutU32(bytes, state.InclAlarmCount);
    for (int r = 0; r < INCL_ALARM_RECORDS; ++r) {
        const InclAlarmRecord& each = state.InclAlarmRecords[r];
        BYTE* at = bytes + INCL_COUNT_BYTES + r * INCL_RECORD_BYTES;
        for (int f = 0; f < INCL_RECORD_FIELDS; ++f)
            PutU32(at + 4 * f, each.*kInclRecordFields[f]);
    }
    return WriteWholeRecord("SaveInclinationAlarmRecord", kInclAlarmFile, bytes, sizeof bytes);
}

// ---- record readers

int CMachineState::LoadInitParams()
{
    FILE* file = nullptr;
    for (int attempt = 0; attempt < 3 && !file; ++attempt)
        file = _wfopen(kInitParamFile, L"r+b");
    if (!file) {
        InitParamMissing = 1;
        InitParamMissingNotice = 1;
        return 0;
    }
    BYTE params[INITPARAM_PARAM_BYTES] = {};
    const size_t read = std::fread(params, 1, sizeof params, file);
    for (size_t i = 0; i < read; ++i)
        ParamBlock[1][INITPARAM_BLOCK_FIRST + i] = params[i];
    for (int i = 0; i < INITPARAM_CONFIG_BYTES; ++i) {
        BYTE config = 0;
        if (std::fread(&config, 1, 1, file) == 1)
            SavedMachineConfig[i] = config;
    }
    std::fclose(file);
    if (read != sizeof params) {
        Report("LoadInitParams", kInitParamFile, "shorter than its 24 parameter bytes");
        return 0;
    }
    return 1;
}

int CMachineState::LoadModifyFlags()
{
    FILE* file = _wfopen(kModifyFlagFile, L"r+b");
    if (!file)
        return 0;
    BYTE bytes[MODIFY_FLAG_BYTES] = {};
    const size_t read = ReadRecord(file, bytes, sizeof bytes);
    std::memset(ModifyFlags, 0, sizeof ModifyFlags);
    if (read != sizeof bytes) {
        // Half a record would mix old service hours into the next save; start from zero.
        Report("LoadModifyFlags", kModifyFlagFile, "shorter than 10 bytes, not taken");
        return 0;
    }
    std::memcpy(ModifyFlags, bytes, sizeof bytes);
    for (int j = 0; j < MODIFY_STATUS_BYTES; ++j) {
        Relaxed<BYTE>& status = ParamBlock[kStatusGroups[j]][PARAM_STATUS_BYTE];
        status = static_cast<BYTE>((status & ~MODIFIED_BIT) | (bytes[j] & MODIFIED_BIT));
    }
    LastServiceHours = GetU32(bytes + MODIFY_HOURS_OFFSET);
    return 1;
}

int CMachineState::LoadHoldPressureRecord()
{
    if (!IsStorageReady())
        return 0;
    FILE* file = nullptr;
    for (int attempt = 0; attempt < 3 && !file; ++attempt)
        file = _wfopen(kHoldPressureFile, L"r+b");
    if (!file)
        return 0;
    BYTE record[HOLD_RECORD_BYTES] = {};
    if (ReadRecord(file, record, sizeof record) != sizeof record) {
        Report("LoadHoldPressureRecord", kHoldPressureFile, "shorter than 86 bytes, not taken");
        return 0;
    }
    for (int i = 0; i < HOLD_RECORD_BYTES; ++i)
        HoldPressureRecord[i] = record[i];
    for (int entry = 0; entry < HOLD_RECORD_ENTRIES; ++entry) {
        BYTE any = 0;
        for (int i = 0; i < HoldEntryBytes(entry); ++i)
            any |= record[HoldEntryOffset(entry) + i];
        HoldRecordTaken[entry] = any != 0 ? 1 : 0;
    }
    return 1;
}

int CMachineState::LoadDestroySupFlag()
{
    if (!IsStorageReady())
        return 0;
    FILE* file = OpenOrCreateRecord("LoadDestroySupFlag", kDestroySupFile);
    if (!file)
        return 0;
    BYTE flag = 0;
    if (ReadRecord(file, &flag, 1) != 1)
        return 0;
    DestroySupFlag = flag;
    return 1;
}

int LoadInclinationAlarmRecords()
{
    if (!IsStorageReady())
        return 0;
    FILE* file = OpenOrCreateRecord("LoadInclinationAlarmRecords", kInclAlarmFile);
    if (!file)
        return 0;
    BYTE bytes[INCL_FILE_BYTES];
    const size_t read = ReadRecord(file, bytes, sizeof bytes);
    if (read != sizeof bytes) {
        if (read > 0)
            Report("LoadInclinationAlarmRecords", kInclAlarmFile, "shorter than 2804 bytes, not taken");
        return 0;
    }
    CMachineState& state = theMachineState;
    state.InclAlarmCount = GetU32(bytes);
    for (int r = 0; r < INCL_ALARM_RECORDS; ++r) {
        const BYTE* at = bytes + INCL_COUNT_BYTES + r * INCL_RECORD_BYTES;
        InclAlarmRecord& record = state.InclAlarmRecords[r];
        for (int f = 0; f < INCL_RECORD_FIELDS; ++f)
            record.*kInclRecordFields[f] = GetU32(at + 4 * f);
    }
    return 1;
}

int CMachineState::LoadLanguage()
{
    if (!IsStorageReady())
        return 0;
    if (GetFileAttributes(kLanguageFile) == INVALID_FILE_ATTRIBUTES) {
        const BYTE chinese = 0;
        WriteFileBlock(kLanguageFile, &chinese, 0, 1);
        Sleep(10);
    }
    FILE* file = _wfopen(kLanguageFile, L"r+b");
    if (!file) {
        Report("LoadLanguage", kLanguageFile, std::strerror(errno));
        return 0;
    }
    BYTE language = 0;
    const size_t read = ReadRecord(file, &language, 1);
    if (read == 1)
        Language = language;
    const BYTE index = Language;
    LanguageFolder = kLanguageFolders[index < 7 ? index : 0];
    return read == 1 ? 1 : 0;
}

const wchar_t* LanguageFolderOf(BYTE language) { return kLanguageFolders[language < 7 ? language : 0]; }

// ---- block writer and reader

DWORD WriteFileBlock(LPCTSTR path, const void* buffer, DWORD position, DWORD length)
{
    if (!IsStorageReady())
        return 0;
    CFile file;
    if (!file.Open(path, CFile::modeWrite | CFile::modeNoTruncate | CFile::typeBinary) &&
        !file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        MessageBox(nullptr, L"无法建立文件(WRITE)", L"ERROR!", MB_OK);
        return 0;
    }
    const DWORD lengthBefore = static_cast<DWORD>(file.GetLength());
    CArchive archive(&file, CArchive::store, BLOCK_ARCHIVE_BUFFER);
    SeekBlock(file, position);
    archive.Write(buffer, length);
    archive.Flush();
    archive.Close();
    file.Close();
    return lengthBefore;
}

DWORD ReadFileBlock(LPCTSTR path, void* buffer, DWORD position, DWORD length)
{
    if (!IsStorageReady())
        return 0;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        // No truncation: a file that exists but cannot be read keeps its contents.
        CFile created;
        if (!created.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::typeBinary))
            MessageBox(nullptr, L"无法建立文件(READ)", L"ERROR!", MB_OK);
        created.Close();
        return 0;
    }
    const DWORD fileLength = static_cast<DWORD>(file.GetLength());
    CArchive archive(&file, CArchive::load, BLOCK_ARCHIVE_BUFFER);
    SeekBlock(file, position);
    archive.Read(buffer, length);
    archive.Close();
    file.Close();
    return fileLength;
}

// ---- display identity

int CMachineState::LoadDisplayIdentity()
{
    // Whatever the file lacks (missing, short, storage not ready) reads as zero.
    BYTE b[IDENTITY_BYTES] = {};
    // A text file that is read whole: one past the size limit is not taken (the platform names it).
    const bool tooLong = !IsWholeReadableFile(kIdentityFile) && GetLastError() == ERROR_FILE_TOO_LARGE;
    if (!tooLong)
        ReadFileBlock(kIdentityFile, b, 0, IDENTITY_BYTES);
    DisplayIdentityKind = b[IDENTITY_KIND_BYTE];
    Relaxed<BYTE>* identity = ParamBlock[1];
    identity[48] = PackPair(b[0], b[1]);
    identity[49] = PackPair(b[2], b[3]);
    identity[50] = PackPair(b[4], b[5]);
    identity[51] = PackPair(b[6], b[7]);
    identity[52] = PackPair(b[8], b[9]);
    identity[54] = 0xFF;
    identity[55] = 0xFF;
    if (b[IDENTITY_KIND_BYTE] == IDENTITY_KIND_LONG) {
        identity[53] = PackPair(b[10], b[11]);
        identity[56] = PackPair(b[12], b[13]);
        identity[57] = b[14];
        identity[58] = PackPair(b[15], b[16]);
        identity[59] = b[17];
    } else {
        identity[53] = PackPair(b[10], 0);
        identity[56] = PackPair(b[11], b[12]);
        identity[57] = b[13];
        identity[58] = PackPair(b[14], b[15]);
        identity[59] = b[16];
    }
    // Display program version 7.12.
    identity[60] = 7;
    identity[61] = 12;
    return 1;
}

int DeleteErrorInfoFile()
{
    if (!IsStorageReady())
        return 0;
    if (!DeleteFile(kErrorInfoFile)) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            Report("DeleteErrorInfoFile", kErrorInfoFile, "could not be deleted");
            return 0;
        }
    }
    return 1;
}
