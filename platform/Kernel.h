#pragma once
// Kernel stand-ins: threads, events, named mutexes, waits, sleep, tick count, the panel's local
// clock, the storage status word, message boxes and the process's end.
#include "platform/WinTypes.h"

// ---- errors
#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_READY 21u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_WRITE_FAULT 29u
#define ERROR_READ_FAULT 30u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_FILE_TOO_LARGE 223u
#define ERROR_FILE_EXISTS 80u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_INVALID_NAME 123u
#define ERROR_NOT_OWNER 288u
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- handles: every kernel object, file and device handle is closed here.
BOOL CloseHandle(HANDLE handle);

// ---- threads
typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
// Starts routine(parameter) at once on a new thread; the handle waits for its end.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, DWORD* threadId);
DWORD GetCurrentThreadId();

// ---- waits
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x80u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
// Waits on an event, a mutex (taking it) or a thread (its end).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// ---- events
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCTSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- named mutexes: process-wide, recursive. One name is one object wherever it is created or
// opened; a second CreateMutex of a name sets ERROR_ALREADY_EXISTS and returns a new handle to it.
HANDLE CreateMutex(void* security, BOOL initialOwner, LPCTSTR name);
HANDLE OpenMutex(DWORD access, BOOL inherit, LPCTSTR name);
BOOL ReleaseMutex(HANDLE mutex);
#define MUTEX_ALL_ACCESS 0x1F0001u
#define SYNCHRONIZE 0x00100000u

// ---- time
void Sleep(DWORD milliseconds);
// Milliseconds since the process started (wraps after 49.7 days, as on the panel).
DWORD GetTickCount();
// The panel's local time: the host's local time plus an offset kept in the device root.
void GetLocalTime(SYSTEMTIME* time);
// Sets the panel's local time by changing the kept offset; the host clock is never touched.
// FALSE for a date that does not exist.
BOOL SetLocalTime(const SYSTEMTIME* time);

// ---- the storage status word (bit 21: storage ready)
#define STORAGE_READY_BIT 0x200000u
DWORD ReadDeviceStatusWord();
void SetStorageReady(bool ready);

// ---- message boxes: logged to standard error and, where a window system runs, shown on
// screen without blocking. Returns IDOK.
#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_YESNO 0x4u
#define MB_ICONSTOP 0x10u
#define MB_ICONERROR 0x10u
#define MB_ICONQUESTION 0x20u
#define MB_ICONWARNING 0x30u
#define MB_ICONINFORMATION 0x40u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
// The window system shows message boxes through this hook once it runs.
typedef void (*MessageBoxPresenter)(LPCTSTR text, LPCTSTR caption, UINT type);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// ---- the process's end: the bench's quit and SIGINT/SIGTERM ask for it; the user-interface
// thread's message loop (or PlatformWaitForQuit) notices and ends the process with its code.
void PlatformRequestQuit(int exitCode);
bool PlatformQuitRequested();
// Blocks until an end was asked for; returns its exit code.
int PlatformWaitForQuit();
// Runs the program's ExitInstance (when its InitInstance ran) and the libraries', flushes standard
// output and error and ends the process: the worker threads are never stopped, so static
// destruction must not run under them.
[[noreturn]] void PlatformExit(int exitCode);
// SIGINT and SIGTERM ask for the end with code 0 (safe to call more than once).
void InstallQuitSignals();
