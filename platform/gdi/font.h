// Font objects: GDI handles for the platform's two bitmap faces, and the
// stock fonts that name them.
#pragma once

#include <windows.h>

#include "core/handles.h"
#include "font_data.h"

namespace platform {

class DeviceContext;
class GdiState;

class Font : public Object {
public:
    Font(const BitmapFont &face, int weight) : Object(ObjectKind::Font), face(face), weight(weight) {}

    const BitmapFont &face;
    int weight; // 400 normal, 700 bold, as TEXTMETRIC reports it
};

// Registers the stock fonts (SYSTEM_FONT and DEVICE_DEFAULT_FONT: the bold
// System face; ANSI_VAR_FONT: the dialog face) unless they are there already.
void addStockFonts(GdiState &);

// The dialog font (what "MS Sans Serif" 8 gives a dialog) and the System font.
HFONT dialogFontHandle();
HFONT systemFontHandle();

// The face a DC draws text with: its selected font, or the System font when
// it has none that is still alive.
const BitmapFont &faceOf(const DeviceContext &);
const Font *fontObject(HFONT);

} // namespace platform
