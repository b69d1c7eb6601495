#include <windows.h>
extern "C" int __cdecl wsprintfA(LPSTR buffer, LPCSTR, ...) { if (buffer) buffer[0] = 0; return 0; }
