/*
 * Translates the errno of a failed host call into the calling thread's last error.
 */
#pragma once
// Internal to the kernel stand-ins: host errno values as the panel's error codes.
#include <cerrno>
#include "platform/Kernel.h"

inline DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EIO: return ERROR_WRITE_FAULT;
    // An errno not listed, such as EMFILE, still yields a failure code, never ERROR_SUCCESS.
    default: return ERROR_ACCESS_DENIED;
    }
}

// Call this straight after the failing host call, since cleanup such as close() may overwrite
// errno.
inline void SetLastErrorFromErrno() { SetLastError(ErrorFromErrno(errno)); }
