/* The platform's public interface: the Windows 3.1 KERNEL, USER and GDI calls
 * that FRIMA's saver layer is written against.  Written for this project from
 * the documented behaviour of those interfaces; nothing here is taken from any
 * SDK.  Handles are 16-bit, wParam is 16-bit and lParam 32-bit, as in Win16. */
#ifndef FRIMA_WINDOWS_H
#define FRIMA_WINDOWS_H

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FAR
#define NEAR
#define PASCAL
#define WINAPI
#define CALLBACK
#define EXPORT
#define _export

#ifndef NULL
/* A plain 0 rather than a pointer cast, so that NULL also serves for the handles below, which are
   integers. */
#define NULL 0
#endif
#define TRUE 1
#define FALSE 0

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
/* Fixed at 32 bits, unlike C's long, which is 64 bits wide on many hosts. */
typedef int32_t LONG;
typedef int BOOL;
/* UINT and the int fields below have the host's int width, so these structures do not have the
   Win16 memory layout and cannot be overlaid on binary data from that system. */
typedef unsigned int UINT;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef BYTE *LPBYTE;

/* wParam keeps Win16's 16 bits.  lParam and results are pointer-sized, as in
 * later versions of the interface, because they carry pointers (CREATESTRUCT,
 * text buffers, the MSG of a message filter); 32-bit values such as
 * MAKELPARAM(x, y) travel in them unchanged. */
typedef WORD WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t INT_PTR; /* what a dialog procedure returns, pointer-sized as later */
typedef uintptr_t UINT_PTR;
typedef DWORD COLORREF;

/* The handle types built on HANDLE are one and the same integer type, so the compiler does not
   notice an HDC passed where an HWND is wanted. Sixteen bits also cannot hold a host pointer. */
typedef WORD HANDLE;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBITMAP;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMENU;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HTASK;
/* Wider than the other handles, so it must not pass through a HANDLE or a WORD on its way. */
typedef DWORD HHOOK;

/* A procedure has to match this signature exactly. Casting one with 32-bit parameters to it would
   compile, but calling it through the wrong type is undefined. */
typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(CALLBACK *HOOKPROC)(int, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef void(CALLBACK *FARPROC)(void); /* any procedure; cast to its real type to call it */

typedef struct tagPOINT { int x; int y; } POINT, *LPPOINT;
typedef struct tagSIZE { int cx; int cy; } SIZE, *LPSIZE;
/* right and bottom lie just outside the area: left 10 and right 30 cover pixels 10 to 29, so the
   width is plainly right - left. */
typedef struct tagRECT { int left; int top; int right; int bottom; } RECT, *LPRECT;
typedef const RECT *LPCRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    /* Screen coordinates, unlike the client coordinates that mouse messages carry in lParam. */
    POINT pt;
} MSG, *LPMSG;

typedef struct tagBITMAP {
    int bmType;
    int bmWidth;
    int bmHeight;
    /* Step from row to row by this count rather than by one worked out from bmWidth, since rows
       may be padded. */
    int bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void *bmBits;
} BITMAP, *LPBITMAP;

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    /* Extra bytes kept for each window, which the window word and long calls reach at offsets from
       0 upwards. */
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    /* By Windows convention this may also be a COLOR_ index plus one; the one is added so that
       COLOR_SCROLLBAR, which is 0, differs from no brush. */
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, *LPWNDCLASS;

typedef struct tagCREATESTRUCT {
    void *lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    /* Size and position stand in the reverse of CreateWindowEx's parameter order, so fill these by
       name and not by position. */
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    /* Non-zero means that the background has not been erased and the painting code has to do it. */
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagTEXTMETRIC {
    /* Equals tmAscent plus tmDescent; external leading is not part of it and has to be added for
       the distance between lines. */
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    int tmExternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
    int tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    int tmOverhang;
    int tmDigitizedAspectX;
    int tmDigitizedAspectY;
} TEXTMETRIC, *LPTEXTMETRIC;

/* The cast to DWORD lets a pointer-sized LPARAM be passed; bits above 32 are dropped.
   LOWORD(0x12345678) is 0x5678. */
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
/* The result is unsigned, so a packed coordinate of -1 comes out as 65535 until it is cast to a
   signed 16-bit type. */
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
/* Casting both halves to WORD keeps a negative low half out of the high one: MAKELONG(-1, 2) is
   0x0002FFFF. A high half of 0x8000 or more makes the result negative and sign-extends in a 64-bit
   LPARAM, yet LOWORD and HIWORD still return the halves unchanged. */
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) MAKELONG(lo, hi)

/* Message parameters as Win16 packs them, under the names that let one source
 * also build for Win32, where the same values travel differently. */
#define GET_WM_COMMAND_ID(wp, lp) ((WORD)(wp))
#define GET_WM_COMMAND_CMD(wp, lp) HIWORD(lp)
/* Here the low word of lParam is the control and the high word its notification code. */
#define GET_WM_COMMAND_HWND(wp, lp) ((HWND)LOWORD(lp))
#define GET_WM_HSCROLL_CODE(wp, lp) ((WORD)(wp))
#define GET_WM_HSCROLL_POS(wp, lp) LOWORD(lp)
/* Scroll messages pack lParam the other way round from WM_COMMAND: the position is low and the
   control high. */
#define GET_WM_HSCROLL_HWND(wp, lp) ((HWND)HIWORD(lp))
/* The system command as a program compares it: the whole word. */
#define GET_WM_SYSCOMMAND_CMD(wp, lp) ((WORD)(wp))
/* The result is a number in pointer's clothing and must not be dereferenced; code that receives a
   name tests it with IS_INTRESOURCE first. */
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
/* A null pointer also passes this test, so check for null separately where it means something
   else. */
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
/* Red is the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412, the reverse of the usual 0xRRGGBB
   notation. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
/* Relies on the cast to BYTE to drop whatever stands in the top byte of the colour. */
#define GetBValue(c) ((BYTE)((c) >> 16))

/* Window messages */
#define WM_NULL 0x0000
/* lParam points to the CREATESTRUCT, and a result of -1 makes the creation fail. */
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
/* Only a request: DefWindowProc answers it by destroying the window, so a procedure that handles
   it without doing so keeps the window open. */
#define WM_CLOSE 0x0010
/* Ends the message loop by making GetMessage return 0; it is not delivered to a window procedure. */
#define WM_QUIT 0x0012
/* wParam carries the device context, and a non-zero result says that the background has been
   erased. */
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
/* One message serves all the control kinds, told apart by the high word of lParam. The result is a
   brush, so a dialog procedure has to return the handle itself. */
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
/* Comes before WM_CREATE, and a result of FALSE stops the creation. */
#define WM_NCCREATE 0x0081
/* Follows WM_DESTROY and the destruction of the children, which makes it the place to free data
   tied to the window. */
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
/* The FIRST and LAST names bound the filter ranges given to GetMessage and PeekMessage. They share
   values with real messages, so a switch cannot have both WM_KEYFIRST and WM_KEYDOWN as cases. */
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
/* TRUE asks for the focus to go to the default control; return FALSE after setting the focus by
   hand. lParam is the last argument of DialogBoxParam. */
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
/* Numbers from here up are private to a window class, so the same value means different things to
   different controls. */
#define WM_USER 0x0400

/* Message-specific values */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3
/* Asks for the hit test to go on to the window underneath. The parentheses keep the minus sign
   together inside larger expressions. */
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTBORDER 18
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* System commands */
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
/* Windows sends this when the idle time runs out; a running saver swallows it instead of passing
   it to DefWindowProc, so that no second one starts. */
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

/* Scroll bars */
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
/* Horizontal and vertical names share their values, so one switch can serve both WM_HSCROLL and
   WM_VSCROLL. */
#define SB_LINELEFT 0
#define SB_LINEUP 0
#define SB_LINERIGHT 1
#define SB_LINEDOWN 1
#define SB_PAGELEFT 2
#define SB_PAGEUP 2
#define SB_PAGERIGHT 3
#define SB_PAGEDOWN 3
/* Reports the thumb when it is released, while SB_THUMBTRACK reports it during the drag. The
   position in the message has meaning only for these two codes. */
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_LEFT 6
#define SB_TOP 6
#define SB_RIGHT 7
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

/* Window styles */
#define WS_OVERLAPPED 0x00000000L
/* The sign bit of a LONG, so a popup's style read back with GetWindowLong is negative; test it
   with & and not with a comparison. */
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
/* WS_BORDER and WS_DLGFRAME together, so a test for a caption must compare both bits: (style &
   WS_CAPTION) == WS_CAPTION. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
/* Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP: the bits mean boxes on a
   window with a caption and keyboard grouping on a control. */
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
/* Without this class style a second fast click arrives as another button-down message and not as a
   double click. */
#define CS_DBLCLKS 0x0008
#define CS_SAVEBITS 0x0800

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

/* Control styles */
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
#define BS_TYPEMASK 0x0FL
#define BS_LEFTTEXT 0x20L
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
/* A flag that is added to one of the static kinds above, which are themselves numbers to be
   compared whole. */
#define SS_NOPREFIX 0x80L
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

/* WM_CTLCOLOR kinds (high word of lParam) */
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

/* Control messages and notifications */
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
/* Equal to BM_GETCHECK, EM_GETSEL and DM_GETDEFID, so sending it to a control of another class
   asks for something quite different. */
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)
#define EM_SETPASSWORDCHAR (WM_USER + 28)
#define EM_GETPASSWORDCHAR (WM_USER + 30)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
/* Found in the high word of the DM_GETDEFID result when the low word holds a default button's id;
   without it there is no default. */
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
/* The same bit as DLGC_WANTALLKEYS, under a second name. */
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define IDOK 1
/* Also the command a dialog gets for the Esc key, whether or not it has a button with this id. */
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

/* Message boxes */
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
/* The type word is made of four-bit fields. 0x0134 splits under the three masks into MB_YESNO,
   MB_ICONEXCLAMATION and MB_DEFBUTTON2. */
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFMASK 0x0F00

/* Menus */
#define MF_BYCOMMAND 0x0000
/* The default, MF_BYCOMMAND, is 0, so without this flag a number is taken as an item's id and not
   its place. */
#define MF_BYPOSITION 0x0400
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
/* Makes the item unselectable but leaves it looking normal; MF_GRAYED also shows it dimmed. */
#define MF_DISABLED 0x0002
#define MF_STRING 0x0000
#define MF_SEPARATOR 0x0800

/* Window words and longs */
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
/* The first offset free for the program: the message result and the dialog procedure take the two
   four-byte slots before it. */
#define DWL_USER 8
/* The window's instance and parent, under names that also build for Win32. */
#define GetWindowInstance(hwnd) ((HINSTANCE)GetWindowWord((hwnd), GWW_HINSTANCE))
#define GetWindowParent(hwnd) ((HWND)GetWindowWord((hwnd), GWW_HWNDPARENT))

/* ShowWindow */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
/* Shows the window but leaves the active window as it is, unlike SW_SHOWNORMAL. */
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

/* SetWindowPos */
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
/* This is -1 in the 16 bits of a handle, and HWND_NOTOPMOST is -2. */
#define HWND_TOPMOST ((HWND)0xFFFF)
#define HWND_NOTOPMOST ((HWND)0xFFFE)
/* The SWP_NO flags switch parts of the call off, so flags of 0 move, size, reorder and activate
   the window all at once. */
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

/* PeekMessage */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* Hooks */
#define WH_MSGFILTER (-1)
#define WH_KEYBOARD 2
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_MOVE 3
#define MSGF_SIZE 4

/* System metrics */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_PENWINDOWS 41
/* One more than the highest index above, for use as a bound and not as a metric. */
#define SM_CMETRICS 42

/* Virtual keys */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
/* The Alt key. */
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
/* The other digits follow in order, so numeric keypad 5 is VK_NUMPAD0 + 5, or 0x65. Letters and
   the main digits need no names, as their codes are the ASCII ones. */
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

/* Stock objects and GDI */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15

/* Bits 16 to 23 are the truth table of the operation, found by applying it to 0xF0 for the
   pattern, 0xCC for the source and 0xAA for the destination. SRCAND gives 0xCC & 0xAA = 0x88, and
   SRCERASE gives 0xCC & ~0xAA = 0x44. */
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define DSTINVERT 0x00550009L
#define PATCOPY 0x00F00021L
#define PATINVERT 0x005A0049L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

#define TRANSPARENT 1
#define OPAQUE 2

#define HORZRES 8
#define VERTRES 10
/* Counts bits in one plane, so the depth is this times PLANES: a display with four planes of one
   bit has 16 colours. */
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20

#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
/* Vertical placement by this flag or DT_BOTTOM takes effect only together with DT_SINGLELINE. */
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
/* Measures without drawing: DrawText writes the size it needs into the rectangle. */
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_TOP 0x0000

/* Icons and cursors */
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
/* The same number as IDI_APPLICATION; whether LoadCursor or LoadIcon is called decides which is
   meant. Both take a null instance for these predefined ones. */
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

/* Help */
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004

/* Pen extensions */
#define RPA_DEFAULT 1

/* ---- KERNEL ---- */
int WINAPI LoadString(HINSTANCE, UINT id, LPSTR buffer, int bufferMax);
/* Pair each result with FreeProcInstance, and free it only once nothing can call it any more. */
FARPROC WINAPI MakeProcInstance(FARPROC, HINSTANCE);
void WINAPI FreeProcInstance(FARPROC);
FARPROC WINAPI GetProcAddress(HMODULE, LPCSTR);
HMODULE WINAPI GetModuleHandle(LPCSTR);
/* The count wraps to 0 after about 49.7 days. Subtract DWORDs and compare the difference:
   0x00000010 - 0xFFFFFFF0 is 32 milliseconds, although the later reading is smaller. */
DWORD WINAPI GetTickCount(void);
UINT WINAPI GetWindowsDirectory(LPSTR, UINT);
int WINAPI lstrcmp(LPCSTR, LPCSTR);
int WINAPI lstrcmpi(LPCSTR, LPCSTR);
int WINAPI lstrlen(LPCSTR);
/* Takes no buffer size, so the caller must make room for the text and its terminating zero. */
LPSTR WINAPI lstrcpy(LPSTR, LPCSTR);
LPSTR WINAPI lstrcat(LPSTR, LPCSTR);
LPSTR WINAPI AnsiUpper(LPSTR);
LPSTR WINAPI AnsiLower(LPSTR);
UINT WINAPI AnsiUpperBuff(LPSTR, UINT);
BOOL WINAPI IsCharAlpha(char);
int wsprintf(LPSTR, LPCSTR, ...);
/* A file that exists but cannot be read fails closed: GetPrivateProfileInt
 * gives 65535 for every key and GetPrivateProfileString an empty text and -1. */
UINT WINAPI GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file);
/* The length can be negative, so check it before using it as an index or storing it unsigned. */
int WINAPI GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int size, LPCSTR file);
BOOL WINAPI WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file);

/* ---- USER: classes and windows ---- */
BOOL WINAPI RegisterClass(const WNDCLASS *);
BOOL WINAPI UnregisterClass(LPCSTR, HINSTANCE);
/* For a WS_CHILD window the menu argument carries the control's id, cast to HMENU. */
HWND WINAPI CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE, void *createParams);
#define CreateWindow(c, t, s, x, y, w, h, p, m, i, cp) CreateWindowEx(0, c, t, s, x, y, w, h, p, m, i, cp)
/* With an int wider than 16 bits this is +32768, not the negative number it was in Win16. */
#define CW_USEDEFAULT ((int)0x8000)
BOOL WINAPI DestroyWindow(HWND);
LRESULT WINAPI DefWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI CallWindowProc(WNDPROC, HWND, UINT, WPARAM, LPARAM);
BOOL WINAPI ShowWindow(HWND, int);
void WINAPI UpdateWindow(HWND);
void WINAPI MoveWindow(HWND, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI SetWindowPos(HWND, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void WINAPI GetWindowRect(HWND, LPRECT);
void WINAPI GetClientRect(HWND, LPRECT);
void WINAPI ClientToScreen(HWND, LPPOINT);
void WINAPI ScreenToClient(HWND, LPPOINT);
HWND WINAPI WindowFromPoint(POINT);
void WINAPI SetWindowText(HWND, LPCSTR);
int WINAPI GetWindowText(HWND, LPSTR, int);
int WINAPI GetWindowTextLength(HWND);
HWND WINAPI SetFocus(HWND);
HWND WINAPI GetFocus(void);
BOOL WINAPI EnableWindow(HWND, BOOL);
BOOL WINAPI IsWindowEnabled(HWND);
BOOL WINAPI IsWindowVisible(HWND);
BOOL WINAPI IsWindow(HWND);
BOOL WINAPI IsChild(HWND parent, HWND);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND);
HWND WINAPI GetParent(HWND);
HWND WINAPI GetWindow(HWND, UINT);
HWND WINAPI GetTopWindow(HWND);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
WORD WINAPI GetWindowWord(HWND, int);
WORD WINAPI SetWindowWord(HWND, int, WORD);
LONG WINAPI GetWindowLong(HWND, int);
LONG WINAPI SetWindowLong(HWND, int, LONG);
int WINAPI GetClassName(HWND, LPSTR, int);
HWND WINAPI SetCapture(HWND);
void WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
int WINAPI GetKeyState(int);

/* ---- USER: messages ---- */
BOOL WINAPI GetMessage(LPMSG, HWND, UINT first, UINT last);
BOOL WINAPI PeekMessage(LPMSG, HWND, UINT first, UINT last, UINT flags);
BOOL WINAPI TranslateMessage(const MSG *);
LONG WINAPI DispatchMessage(const MSG *);
/* Returns before the message is handled, so a pointer in lParam must outlive the caller's frame;
   SendMessage waits for the result. */
BOOL WINAPI PostMessage(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI SendMessage(HWND, UINT, WPARAM, LPARAM);
void WINAPI PostQuitMessage(int);
void WINAPI WaitMessage(void);
DWORD WINAPI GetMessagePos(void);
LONG WINAPI GetMessageTime(void);
UINT WINAPI RegisterWindowMessage(LPCSTR);
UINT WINAPI SetTimer(HWND, UINT id, UINT period, TIMERPROC);
BOOL WINAPI KillTimer(HWND, UINT id);
HHOOK WINAPI SetWindowsHook(int kind, HOOKPROC);
BOOL WINAPI UnhookWindowsHook(int kind, HOOKPROC);
/* A hook procedure calls this to pass on what it does not handle, giving the address of the HHOOK
   that SetWindowsHook returned. */
LRESULT WINAPI DefHookProc(int code, WPARAM, LPARAM, HHOOK *next);
BOOL WINAPI CallMsgFilter(LPMSG, int code);

/* ---- USER: cursor, screen, painting ---- */
void WINAPI GetCursorPos(LPPOINT);
void WINAPI SetCursorPos(int x, int y);
HCURSOR WINAPI SetCursor(HCURSOR);
HCURSOR WINAPI LoadCursor(HINSTANCE, LPCSTR);
/* Changes a counter, and the cursor shows while that is 0 or more, so each hiding call needs a
   matching showing one. */
int WINAPI ShowCursor(BOOL);
int WINAPI GetSystemMetrics(int);
DWORD WINAPI GetSysColor(int);
void WINAPI InvalidateRect(HWND, LPCRECT, BOOL erase);
void WINAPI ValidateRect(HWND, LPCRECT);
BOOL WINAPI GetUpdateRect(HWND, LPRECT, BOOL erase);
/* Belongs in WM_PAINT and is paired with EndPaint. It validates the update region; without that
   WM_PAINT would keep coming. */
HDC WINAPI BeginPaint(HWND, LPPAINTSTRUCT);
void WINAPI EndPaint(HWND, const PAINTSTRUCT *);
HDC WINAPI GetDC(HWND);
HDC WINAPI GetWindowDC(HWND);
/* Gives back a context from GetDC or GetWindowDC; one from CreateCompatibleDC goes to DeleteDC
   instead. */
int WINAPI ReleaseDC(HWND, HDC);
HICON WINAPI LoadIcon(HINSTANCE, LPCSTR);
BOOL WINAPI DrawIcon(HDC, int x, int y, HICON);
HBITMAP WINAPI LoadBitmap(HINSTANCE, LPCSTR);
int WINAPI FillRect(HDC, LPCRECT, HBRUSH);
int WINAPI FrameRect(HDC, LPCRECT, HBRUSH);
int WINAPI DrawText(HDC, LPCSTR, int count, LPRECT, UINT format);
/* Drawn by exclusive or, so a second call with the same rectangle removes it. */
void WINAPI DrawFocusRect(HDC, LPCRECT);
void WINAPI MessageBeep(UINT);

/* ---- USER: dialogs, controls, menus, help ---- */
int WINAPI DialogBox(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC);
int WINAPI DialogBoxParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC, LPARAM);
void WINAPI EndDialog(HWND, int result);
HWND WINAPI GetDlgItem(HWND, int id);
int WINAPI GetDlgCtrlID(HWND);
int WINAPI GetDlgItemText(HWND, int id, LPSTR, int);
void WINAPI SetDlgItemText(HWND, int id, LPCSTR);
/* A result of 0 is ambiguous by itself; translated tells a real 0 from text that is not a number. */
UINT WINAPI GetDlgItemInt(HWND, int id, BOOL *translated, BOOL isSigned);
void WINAPI SetDlgItemInt(HWND, int id, UINT value, BOOL isSigned);
void WINAPI CheckDlgButton(HWND, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND, int id);
LRESULT WINAPI SendDlgItemMessage(HWND, int id, UINT, WPARAM, LPARAM);
/* When this returns non-zero the message has been dealt with and must not go on to
   TranslateMessage and DispatchMessage. */
BOOL WINAPI IsDialogMessage(HWND, LPMSG);
LRESULT WINAPI DefDlgProc(HWND, UINT, WPARAM, LPARAM);
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
void WINAPI MapDialogRect(HWND, LPRECT);
void WINAPI SetScrollRange(HWND, int bar, int minimum, int maximum, BOOL redraw);
int WINAPI SetScrollPos(HWND, int bar, int position, BOOL redraw);
int WINAPI GetScrollPos(HWND, int bar);
void WINAPI GetScrollRange(HWND, int bar, int *minimum, int *maximum);
HMENU WINAPI GetSystemMenu(HWND, BOOL revert);
BOOL WINAPI EnableMenuItem(HMENU, UINT id, UINT flags);
int WINAPI MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL WINAPI WinHelp(HWND, LPCSTR file, UINT command, DWORD data);

/* ---- GDI ---- */
HGDIOBJ WINAPI GetStockObject(int);
HDC WINAPI CreateCompatibleDC(HDC);
BOOL WINAPI DeleteDC(HDC);
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
/* Pass the screen's or window's context: a fresh memory context holds a 1 by 1 monochrome bitmap,
   and a bitmap compatible with it is monochrome too. */
HBITMAP WINAPI CreateCompatibleBitmap(HDC, int width, int height);
/* Returns the object it replaces. Keep that and select it again before deleting the new object or
   the context. */
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ);
BOOL WINAPI DeleteObject(HGDIOBJ);
int WINAPI GetObject(HGDIOBJ, int size, void *);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL WINAPI PatBlt(HDC, int x, int y, int width, int height, DWORD rop);
BOOL WINAPI PtInRect(LPCRECT, POINT);
void WINAPI SetRect(LPRECT, int left, int top, int right, int bottom);
void WINAPI SetRectEmpty(LPRECT);
BOOL WINAPI IsRectEmpty(LPCRECT);
BOOL WINAPI IntersectRect(LPRECT, LPCRECT, LPCRECT);
void WINAPI OffsetRect(LPRECT, int dx, int dy);
/* Moves all four edges, so the size grows by twice the amount: 10 to 20 inflated by 2 becomes 8 to
   22, and the width goes from 10 to 14. */
void WINAPI InflateRect(LPRECT, int dx, int dy);
COLORREF WINAPI SetBkColor(HDC, COLORREF);
COLORREF WINAPI GetBkColor(HDC);
COLORREF WINAPI SetTextColor(HDC, COLORREF);
COLORREF WINAPI GetTextColor(HDC);
int WINAPI SetBkMode(HDC, int);
HBRUSH WINAPI CreateSolidBrush(COLORREF);
HPEN WINAPI CreatePen(int style, int width, COLORREF);
#define PS_SOLID 0
#define PS_DOT 2
#define PS_NULL 5
BOOL WINAPI Rectangle(HDC, int left, int top, int right, int bottom);
DWORD WINAPI MoveTo(HDC, int x, int y);
/* Leaves out the end point itself but makes it the current position, so joined segments do not
   draw a shared pixel twice. */
BOOL WINAPI LineTo(HDC, int x, int y);
COLORREF WINAPI SetPixel(HDC, int x, int y, COLORREF);
COLORREF WINAPI GetPixel(HDC, int x, int y);
BOOL WINAPI TextOut(HDC, int x, int y, LPCSTR, int count);
/* Packs the width into the low word and the height into the high word, to be taken apart with
   LOWORD and HIWORD. */
DWORD WINAPI GetTextExtent(HDC, LPCSTR, int count);
BOOL WINAPI GetTextMetrics(HDC, LPTEXTMETRIC);
int WINAPI GetDeviceCaps(HDC, int index);

/* Entry point the saver provides. */
int PASCAL WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

#ifdef __cplusplus
}
#endif

#endif
