#pragma once
// Internal to the platform: the display's own files are regular files. A FIFO, a device, a
// socket or a folder in a file's place is refused before anything opens it (an open of a FIFO
// waits for its other end, a read of /dev/zero never ends), so it is never waited on, truncated
// or written. Links are followed. Each refused path is named once on standard error.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

// Whether hostPath is something other than a regular file; errno EISDIR for a folder, EACCES for
// the rest. A path that is not there is not refused (it may be created).
bool IsIrregularFile(const std::string& hostPath);

// open(2) with the rule above: -1 with errno set for what is not a regular file.
int OpenRegularFile(const std::string& hostPath, int flags, mode_t mode = 0666);

// The same for name in the folder open as folder (AT_FDCWD: a path); with O_NOFOLLOW in flags a
// link there fails as open(2) fails it.
int OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode = 0666);

// Names, once, a path found to be no regular file (mode its stat mode), with errno as above.
void ReportIrregularFile(const std::string& hostPath, mode_t mode);

// fopen(3) with the rule above ("r", "r+", "w", "w+", "a", "a+", with "b" and "x").
FILE* OpenRegularStream(const std::string& hostPath, const char* mode);

// As OpenRegularStream, and a file longer than limit bytes is refused too (errno EFBIG).
FILE* OpenBoundedStream(const std::string& hostPath, const char* mode, uint64_t limit);

// A regular file of at most limit bytes: 0; otherwise the errno that says why not (ENOENT and
// the like when it is not there, EISDIR, EACCES, EFBIG).
int CheckBoundedFile(const std::string& hostPath, uint64_t limit);
