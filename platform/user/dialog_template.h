// Dialog templates (RT_DIALOG resources), read into plain records with every
// text in the ANSI character set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A template field that holds either a text or a 16-bit ordinal (a resource
// id, say, as the text of an icon control).
struct TemplateText {
    std::optional<uint16_t> ordinal;
    std::string text; // empty when an ordinal

    bool isOrdinal() const { return ordinal.has_value(); }
    bool empty() const { return !ordinal && text.empty(); }
};

struct DialogItemTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    uint16_t id = 0;                  // -1 reads as 0xFFFF
    // The window class; the predefined ordinals become their names ("BUTTON",
    // "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX").
    std::string className;
    TemplateText text;
    std::vector<uint8_t> creationData;
};

struct DialogTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    TemplateText menu;                // empty: no menu
    TemplateText className;           // empty: the standard dialog class
    std::string caption;
    uint16_t pointSize = 0;           // with fontName, only when the style has DS_SETFONT
    std::string fontName;
    std::vector<DialogItemTemplate> items;
};

// Reads a template in either layout (DIALOG, or DIALOGEX with its extended
// header); nullopt when the data is malformed.
std::optional<DialogTemplate> parseDialogTemplate(std::span<const uint8_t> data);

// The template named name (MAKEINTRESOURCE id, "#id" or a name) of the
// program's module; instance 0 stands for the system module.
std::optional<DialogTemplate> loadDialogTemplate(uint16_t instance, const char *name);

} // namespace platform
