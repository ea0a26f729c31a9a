// Dialog boxes.  Placeholder until the dialog manager lands: no dialog can be
// created, which callers see as DialogBox's -1.
#include <windows.h>

extern "C" {

int WINAPI DialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC)
{
    return -1;
}

void WINAPI EndDialog(HWND, int)
{
}

HWND WINAPI GetDlgItem(HWND, int)
{
    return 0;
}

} // extern "C"
