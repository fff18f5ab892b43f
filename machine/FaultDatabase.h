#pragma once
// Fault.db: the connection that records faults and operating events, and its set-up.
#include "platform/CppSQLite3.h"

// How long a statement waits for a lock that another process holds on Fault.db. Every user of
// the connection runs on the user-interface thread, which must not stand still for it: a
// statement that finds the database locked fails and is made again later.
constexpr int FAULT_DB_BUSY_TIMEOUT_MS = 50;

// The fault-database connection. The application hands in its own member at start-up; until
// then (and in tests) it is a connection kept here.
CppSQLite3DB& FaultDatabase();
// Null goes back to the connection kept here.
void SetFaultDatabase(CppSQLite3DB* db);

// Opens "VornKW\Fault.db" (with the busy time-out above) and creates each missing record table
// with its header row. A damaged file (not a database, or a record table of other columns) is
// moved aside as "Fault.db.damaged-<date>-<time>", with SQLite's files of it, and a new one is
// opened empty; the next call creates the tables. A busy, full or unreadable one is kept and the
// connection closed.
void OpenFaultDatabase();
