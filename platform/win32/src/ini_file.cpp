#include <windows.h>
extern "C" {
UINT WINAPI GetPrivateProfileIntA(LPCSTR, LPCSTR, INT nDefault, LPCSTR) { return static_cast<UINT>(nDefault); }
DWORD WINAPI GetPrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPSTR lpReturnedString, DWORD nSize, LPCSTR)
{
    if (lpReturnedString && nSize) lpReturnedString[0] = 0;
    return 0;
}
BOOL WINAPI WritePrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPCSTR) { return FALSE; }
}
