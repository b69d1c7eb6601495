// Files: CreateFileA and friends over POSIX file descriptors. A file handle
// points at a small object that owns the descriptor; handles are checked
// against the set of open ones, so a stale or foreign handle fails with
// ERROR_INVALID_HANDLE instead of touching freed memory.
#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "call_faults.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct FileObject {
    int fd;
};

struct FileTable {
    std::mutex lock;
    std::set<FileObject*> open;
};

FileTable& Files()
{
    static FileTable* table = new FileTable;  // outlives every static destructor that may still call in
    return *table;
}

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

// Windows tells a missing directory (ERROR_PATH_NOT_FOUND) from a missing
// file (ERROR_FILE_NOT_FOUND).
bool ParentExists(const char* path)
{
    std::string parent(path);
    const size_t slash = parent.find_last_of('/');
    if (slash == std::string::npos) return true;
    parent.resize(slash == 0 ? 1 : slash);
    struct stat info;
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An injected fault of ReadFile or WriteFile: true when the call must fail;
// ERROR_HANDLE_EOF instead halves `*bytes`, a transfer cut short.
bool TransferFails(const char* function, DWORD* bytes)
{
    DWORD fault = 0;
    if (!CallFails(function, &fault)) return false;
    if (fault != ERROR_HANDLE_EOF) return true;
    *bytes /= 2;
    return false;
}

// Returns the descriptor behind an open handle, or -1.
int DescriptorOf(HANDLE handle)
{
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    FileObject* file = static_cast<FileObject*>(handle);
    if (table.open.count(file) == 0) return -1;
    return file->fd;
}

}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void)
{
    return t_lastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    if (CallFails("CreateFileA")) return INVALID_HANDLE_VALUE;
    // Sharing, inheritance, attributes and templates have no meaning here.
    (void)dwShareMode;
    (void)lpSecurityAttributes;
    (void)dwFlagsAndAttributes;
    (void)hTemplateFile;
    if (!lpFileName || !*lpFileName) {
        SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool wantRead = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool wantWrite = (dwDesiredAccess & GENERIC_WRITE) != 0;
    int flags = wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!wantWrite) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // O_TRUNC and O_CREAT need write access on POSIX; Windows allows them with
    // any access, so open for writing underneath when they are asked for.
    if ((flags & (O_CREAT | O_TRUNC)) && (flags & O_ACCMODE) == O_RDONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
    const int fd = ::open(lpFileName, flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        SetLastError(error == ENOENT && !ParentExists(lpFileName) ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    // Windows refuses to open a directory as a file.
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    FileObject* file = new FileObject{fd};
    {
        FileTable& table = Files();
        std::lock_guard<std::mutex> guard(table.lock);
        table.open.insert(file);
    }
    SetLastError(ERROR_SUCCESS);
    return file;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    if (CallFails("GetFileSize")) return INVALID_FILE_SIZE;
    const int fd = DescriptorOf(hFile);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    if (TransferFails("ReadFile", &nNumberOfBytesToRead)) return FALSE;
    const int fd = DescriptorOf(hFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead)) {
        SetLastError(lpOverlapped ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A synchronous read returns everything asked for unless the file ends.
    DWORD done = 0;
    char* out = static_cast<char*>(lpBuffer);
    while (done < nNumberOfBytesToRead) {
        const ssize_t got = ::read(fd, out + done, nNumberOfBytesToRead - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        if (got == 0) break;
        done += static_cast<DWORD>(got);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    if (TransferFails("WriteFile", &nNumberOfBytesToWrite)) return FALSE;
    const int fd = DescriptorOf(hFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite)) {
        SetLastError(lpOverlapped ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    const char* in = static_cast<const char*>(lpBuffer);
    while (done < nNumberOfBytesToWrite) {
        const ssize_t put = ::write(fd, in + done, nNumberOfBytesToWrite - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        done += static_cast<DWORD>(put);
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    NoteCall("CloseHandle");
    FileObject* file = static_cast<FileObject*>(hObject);
    {
        FileTable& table = Files();
        std::lock_guard<std::mutex> guard(table.lock);
        if (table.open.erase(file) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    ::close(file->fd);
    delete file;
    return TRUE;
}

}  // extern "C"
