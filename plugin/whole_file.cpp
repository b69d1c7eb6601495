/*
 * Opens the file for shared reading with an inheritable handle, allocates its size plus one byte,
 * reads it with one ReadFile call and puts a 0 after what arrived. Any failure leaves an empty
 * WholeFile.
 */
#include "plugin/whole_file.h"

#include <windows.h>

#include <new>

WholeFile ReadWholeFile(const char* fileName)
{
    WholeFile file;
    SECURITY_ATTRIBUTES inheritable = {};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    HANDLE handle = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, &inheritable, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return file;

    const DWORD size = GetFileSize(handle, nullptr);
    // 0xFFFFFFFF is GetFileSize's failure value, and size + 1 would wrap.
    if (size != 0xFFFFFFFFu) {
        // With nothrow a failed allocation leaves bytes null, so the file counts as unread.
        file.bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
        DWORD read = 0;
        if (file.bytes && ReadFile(handle, file.bytes.get(), size, &read, nullptr) && read <= size) {
            // read <= size keeps this index inside the size + 1 array.
            file.bytes[read] = 0;
            file.size = read;
        } else {
            file.bytes.reset();
        }
    }
    CloseHandle(handle);
    return file;
}
