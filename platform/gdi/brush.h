// Brushes and pens: the solid colours that fills and lines are drawn with.
#pragma once

#include <cstdint>

#include "core/handles.h"

namespace platform {

class Brush : public Object {
public:
    enum class Style : uint16_t { Solid = 0, Null = 1 };

    Brush(Style style, uint32_t colour) : Object(ObjectKind::Brush), style(style), colour(colour) {}
    bool isNull() const { return style == Style::Null; }

    Style style;
    uint32_t colour; // COLORREF
};

class Pen : public Object {
public:
    // The style numbers of CreatePen.  Every visible style draws solid.
    static constexpr int solid = 0;
    static constexpr int null = 5;
    static constexpr int lastStyle = 6;

    Pen(int style, int width, uint32_t colour) : Object(ObjectKind::Pen), style(style), width(width), colour(colour) {}
    bool isNull() const { return style == null; }

    int style;
    int width;
    uint32_t colour; // COLORREF
};

} // namespace platform
