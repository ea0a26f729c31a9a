/*
 * Creates the stock font objects on demand and finds the face a DC draws with. The handle getters
 * register the stock fonts first, so they work in any order.
 */
#include "font.h"

#include <memory>

#include "core/context.h"
#include "device_context.h"
#include "gdi_state.h"

namespace platform {

namespace {

constexpr int normalWeight = 400, boldWeight = 700;
constexpr int deviceDefaultFont = 14;

} // namespace

void addStockFonts(GdiState &gdi)
{
    // Each slot is tested by itself, so repeated calls keep the handles already given out.
    if (!gdi.stock(SYSTEM_FONT)) gdi.addStock(SYSTEM_FONT, std::make_unique<Font>(boldFont(), boldWeight));
    if (!gdi.stock(deviceDefaultFont))
        gdi.addStock(deviceDefaultFont, std::make_unique<Font>(boldFont(), boldWeight));
    if (!gdi.stock(ANSI_VAR_FONT)) gdi.addStock(ANSI_VAR_FONT, std::make_unique<Font>(dialogFont(), normalWeight));
}

HFONT dialogFontHandle()
{
    GdiState &gdi = gdiState();
    addStockFonts(gdi);
    return gdi.stock(ANSI_VAR_FONT);
}

HFONT systemFontHandle()
{
    GdiState &gdi = gdiState();
    addStockFonts(gdi);
    return gdi.stock(SYSTEM_FONT);
}

const Font *fontObject(HFONT h)
{
    return context().handles.getAs<Font>(h, ObjectKind::Font);
}

const BitmapFont &faceOf(const DeviceContext &dc)
{
    const Font *f = fontObject(dc.font);
    // A handle that no longer names a font falls back to the bold face, so text can still be
    // measured and drawn.
    return f ? f->face : boldFont();
}

} // namespace platform
