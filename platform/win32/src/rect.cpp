// Rectangle helpers: plain arithmetic on RECT, with Windows' rules for empty
// rectangles (right <= left or bottom <= top).
#include <windows.h>

#include "call_faults.h"

extern "C" {

// Edges are stored exactly as given, with no reordering, so crossed edges stay crossed and
// IsRectEmpty then reports the rectangle as empty.
BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    NoteCall("SetRect");
    if (!lprc) return FALSE;
    lprc->left = xLeft;
    lprc->top = yTop;
    lprc->right = xRight;
    lprc->bottom = yBottom;
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc)
{
    NoteCall("SetRectEmpty");
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc)
{
    NoteCall("CopyRect");
    if (!lprcDst || !lprcSrc) return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy)
{
    NoteCall("OffsetRect");
    if (!lprc) return FALSE;
    // All four edges move together, so width and height are kept: {1,2,5,6} offset by (3,-2)
    // becomes {4,0,8,4}.
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* lprc)
{
    NoteCall("IsRectEmpty");
    // A null rectangle counts as empty; {0,0,0,5} is empty too, since right <= left.
    if (!lprc) return TRUE;
    return (lprc->right <= lprc->left || lprc->bottom <= lprc->top) ? TRUE : FALSE;
}

BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2)
{
    NoteCall("IntersectRect");
    if (!lprcDst) return FALSE;
    // A null source still leaves the destination cleared to all zeros.
    if (!lprcSrc1 || !lprcSrc2) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    RECT r;
    // The overlap takes the larger left and top and the smaller right and bottom: {0,0,10,10} and
    // {5,5,20,20} give {5,5,10,10}; {0,0,2,2} and {5,5,9,9} give left 5 and right 2, which is
    // empty.
    r.left = lprcSrc1->left > lprcSrc2->left ? lprcSrc1->left : lprcSrc2->left;
    r.top = lprcSrc1->top > lprcSrc2->top ? lprcSrc1->top : lprcSrc2->top;
    r.right = lprcSrc1->right < lprcSrc2->right ? lprcSrc1->right : lprcSrc2->right;
    r.bottom = lprcSrc1->bottom < lprcSrc2->bottom ? lprcSrc1->bottom : lprcSrc2->bottom;
    // An empty intersection is reported as the all-zero rectangle, never as
    // a rectangle with crossed edges.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2)
{
    NoteCall("EqualRect");
    // A null on either side gives FALSE, even when both are null.
    if (!lprc1 || !lprc2) return FALSE;
    return (lprc1->left == lprc2->left && lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
            lprc1->bottom == lprc2->bottom)
               ? TRUE
               : FALSE;
}

}  // extern "C"
