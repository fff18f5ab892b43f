/*
 * Makes the shared mutex on the first successful call and keeps its handle in a global; after a
 * failure the handle stays null, so a later call tries again.
 */
#include "operation/SQLiteMutex.h"

#include <cstdio>
#include "platform/Kernel.h"

HANDLE SQLiteMutex = nullptr;

bool CreateSQLiteMutex()
{
    if (SQLiteMutex)
        return true;
    SQLiteMutex = CreateMutex(nullptr, FALSE, SQLITE_MUTEX_NAME);
    if (!SQLiteMutex) {
        std::fprintf(stderr, "run page: the mutex _SQLite_MUTEX_ could not be created (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return false;
    }
    return true;
}
