/*
 * Puts the stock brushes and pens and the default bitmap into the shared handle table on
 * construction and takes them out on destruction, so the table must outlive this object. A stock
 * index leads through stock_ to a handle, and the handle through the table to the object. DCs hold
 * handles, which may have died since; brushOf and penOf resolve them when painting and fall back
 * on stock objects.
 */
#include "gdi_state.h"

#include "bitmap.h"
#include "brush.h"
#include "core/context.h"
#include "device_context.h"

namespace platform {

namespace {

// GetStockObject indices.
constexpr int whiteBrush = 0, ltGrayBrush = 1, grayBrush = 2, dkGrayBrush = 3, blackBrush = 4, nullBrush = 5;
constexpr int whitePen = 6, blackPen = 7, nullPen = 8;

} // namespace

GdiState::GdiState(HandleTable &handles) : handles_(handles)
{
    // Repeats one level in all three channels: 0xC0 becomes 0xC0C0C0.
    auto solid = [](uint32_t grey) {
        return std::make_unique<Brush>(Brush::Style::Solid, grey | grey << 8 | grey << 16);
    };
    addStock(whiteBrush, solid(0xFF));
    addStock(ltGrayBrush, solid(0xC0));
    addStock(grayBrush, solid(0x80));
    addStock(dkGrayBrush, solid(0x40));
    addStock(blackBrush, solid(0x00));
    addStock(nullBrush, std::make_unique<Brush>(Brush::Style::Null, 0));
    addStock(whitePen, std::make_unique<Pen>(Pen::solid, 1, 0xFFFFFF));
    addStock(blackPen, std::make_unique<Pen>(Pen::solid, 1, 0x000000));
    addStock(nullPen, std::make_unique<Pen>(Pen::null, 1, 0));

    auto mono = std::make_unique<Bitmap>(1, 1, 1);
    // The mark keeps SelectObject from counting selections of this shared bitmap.
    mono->isStockDefault = true;
    defaultBitmap_ = handles_.add(std::move(mono));
}

GdiState::~GdiState()
{
    for (uint16_t h : stock_)
        if (h) handles_.remove(h);
    if (defaultBitmap_) handles_.remove(defaultBitmap_);
}

uint16_t GdiState::stock(int index) const
{
    return index >= 0 && index < stockCount ? stock_[std::size_t(index)] : 0;
}

bool GdiState::isStock(uint16_t handle) const
{
    // Unused slots of stock_ hold 0, so without this test handle 0 would match one.
    if (handle == 0) return false;
    if (handle == defaultBitmap_) return true;
    for (uint16_t h : stock_)
        if (h == handle) return true;
    return false;
}

bool GdiState::addStock(int index, std::unique_ptr<Object> object)
{
    // A taken slot is never overwritten, as its old handle would then be lost to the destructor.
    if (index < 0 || index >= stockCount || stock_[std::size_t(index)]) return false;
    uint16_t h = handles_.add(std::move(object));
    stock_[std::size_t(index)] = h;
    return h != 0;
}

const Brush &GdiState::brushOf(const DeviceContext &dc) const
{
    if (Brush *b = brush(dc.brush)) return *b;
    // Relies on the constructor having registered the white brush, which DeleteObject leaves in
    // place.
    return *brush(stock_[whiteBrush]);
}

const Pen &GdiState::penOf(const DeviceContext &dc) const
{
    if (Pen *p = pen(dc.pen)) return *p;
    return *pen(stock_[blackPen]);
}

} // namespace platform
