#pragma once
// The named mutex "_SQLite_MUTEX_" that every Fault.db ring statement takes (at most 10 ms,
// else the statement is skipped). Created by the run page when it is initialised; null before.
#include "platform/WinTypes.h"

constexpr wchar_t SQLITE_MUTEX_NAME[] = L"_SQLite_MUTEX_";
constexpr unsigned SQLITE_MUTEX_WAIT_MS = 10;

extern HANDLE SQLiteMutex;

// Creates the mutex (not owned) once; later calls keep the handle. False when it cannot be
// made (reported).
bool CreateSQLiteMutex();
