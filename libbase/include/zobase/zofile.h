// File, folder, free-space and clock helpers of libzoBase. They keep no state; a null path does
// nothing and returns 0, whatever 0 means for that function. Narrow paths go to the file system
// as they are (UTF-8); wide paths are UTF-32 and are converted to UTF-8.
#pragma once

#include <cstdint>

#include "zobase_export.h"

struct LocalTimeFields {
    int second;       // 0-59
    int minute;       // 0-59
    int hour;         // 0-23
    int day;          // 1-31
    int month;        // 1-12
    int year;         // e.g. 2023
    int dayOfWeek;    // 0-6, 0 is Sunday
    int millisecond;  // 0-999
};

extern "C" {
// 0 when the path exists and allows mode (0 existence, 2 write, 4 read, 6 both), -1 otherwise.
ZOBASE_API int zoAccess(const char* path, int mode);
// Creates this one folder: 0 on success, -1 on failure (also when it exists).
ZOBASE_API int zoCreateFolder(const wchar_t* path);
ZOBASE_API int zoCreateFolderA(const char* path);
ZOBASE_API int zoMakeDir(const char* path);
// Deletes one file: non-zero on success, 0 on failure. A file the caller may not write counts as
// read-only and is not deleted.
ZOBASE_API int zoDeleteFile(const char* path);
// Deletes the folder and its content, stopping at the first entry that cannot go (a read-only
// file, or an entry whose full name would pass 259 wide characters): 0 when the folder itself
// went, -1 otherwise. Symbolic links are removed, never followed.
ZOBASE_API int zoDeleteFolder(const wchar_t* path);
// Bytes the calling user may still use on the volume holding directory; 0 when the query fails.
// "\" and "/" both separate; a trailing separator is ignored, a lone one and null mean "/".
ZOBASE_API uint64_t zoGetAvailableSpace(const char* directory);
ZOBASE_API void zoGetLocalTime(LocalTimeFields* fields);
// Milliseconds since the system started, wrapping at 2^32.
ZOBASE_API uint64_t zoGetSysTime();
}
