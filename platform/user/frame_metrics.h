// The sizes of window frames and captions (Windows 3.1 at VGA resolution).
#pragma once

#include <windows.h>

namespace platform {

namespace metrics {
constexpr int captionHeight = 20;  // SM_CYCAPTION: caption bar with its bottom line
constexpr int border = 1;          // SM_CXBORDER
constexpr int dialogFrame = 4;     // SM_CXDLGFRAME
constexpr int sizingFrame = 3;     // SM_CXFRAME
constexpr int scrollArrow = 17;    // SM_CXHSCROLL, SM_CYHSCROLL
constexpr int menuHeight = 19;     // SM_CYMENU
constexpr int captionButton = 18;  // SM_CXSIZE
constexpr int icon = 32;
constexpr int doubleClickDistance = 4;
constexpr unsigned doubleClickTime = 500;
} // namespace metrics

struct FrameInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

inline bool hasCaption(DWORD style)
{
    return (style & WS_CAPTION) == WS_CAPTION;
}

inline bool hasModalFrame(DWORD style, DWORD exStyle)
{
    return (exStyle & WS_EX_DLGMODALFRAME) != 0 || (!(style & WS_CHILD) && (style & DS_MODALFRAME) && (style & WS_POPUP));
}

// Non-client insets for a window of these styles.
inline FrameInsets frameInsets(DWORD style, DWORD exStyle)
{
    int frame = 0;
    if (hasModalFrame(style, exStyle))
        frame = metrics::dialogFrame;
    else if (style & WS_THICKFRAME)
        frame = metrics::sizingFrame + metrics::border;
    else if ((style & WS_DLGFRAME) && !(style & WS_BORDER))
        frame = metrics::dialogFrame;
    else if (style & WS_BORDER)
        frame = metrics::border;
    FrameInsets in{frame, frame, frame, frame};
    if (hasCaption(style)) in.top += metrics::captionHeight - metrics::border;
    return in;
}

} // namespace platform
