/*
 * Turns the packed bytes of a dialog resource into a DialogTemplate, the header first and then the
 * controls in their stored order. Loading by name finds the bytes in a module and hands them to
 * the parser. One ByteReader moves through the data from start to end, so each field must be read
 * in its place, even one whose value is dropped. Failed reads are noted by the reader and tested
 * between items and at the end, not after each field.
 */
#include "dialog_template.h"

#include "core/context.h"
#include "kernel/byte_reader.h"
#include "kernel/resource_module.h"

namespace platform {

namespace {

constexpr uint32_t kSetFont = 0x40; // DS_SETFONT: a point size and a face name follow the caption

TemplateText templateText(const ByteReader::NameOrOrdinal &field)
{
    if (field.ordinal) return {field.ordinal, {}};
    return {std::nullopt, ansiFromUtf16(field.text)};
}

// An ordinal outside the six predefined ones becomes "#" and its decimal number: 0x86 gives
// "#134".
std::string controlClass(const ByteReader::NameOrOrdinal &field)
{
    if (!field.ordinal) return ansiFromUtf16(field.text);
    switch (*field.ordinal) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return "#" + std::to_string(*field.ordinal);
    }
}

// The extended layout starts with version 1 and the signature 0xFFFF.
bool isExtended(std::span<const uint8_t> data)
{
    // A reader of its own, so that the parser's still starts at byte 0; in the plain layout these
    // four bytes are the style.
    ByteReader r(data);
    const uint16_t version = r.u16();
    const uint16_t signature = r.u16();
    return r.ok() && version == 1 && signature == 0xFFFF;
}

void readPlacement(ByteReader &r, int &x, int &y, int &cx, int &cy)
{
    x = r.i16();
    y = r.i16();
    cx = r.i16();
    cy = r.i16();
}

DialogItemTemplate readItem(ByteReader &r, bool extended)
{
    DialogItemTemplate item;
    // The texts and creation data before an item can end at any offset, but the item itself starts
    // on a 4-byte boundary.
    r.alignTo4();
    if (extended) {
        r.skip(4); // help id
        item.exStyle = r.u32();
        item.style = r.u32();
    } else {
        item.style = r.u32();
        item.exStyle = r.u32();
    }
    readPlacement(r, item.x, item.y, item.cx, item.cy);
    // The extended id takes 32 bits, of which the low 16 are kept; reading only 16 would shift
    // every field after it.
    item.id = extended ? uint16_t(r.u32()) : r.u16();
    item.className = controlClass(r.nameOrOrdinal());
    item.text = templateText(r.nameOrOrdinal());
    // The creation data's size word counts itself in the plain layout and not
    // in the extended one.
    const uint16_t size = r.u16();
    // A size word of 6 means 4 data bytes in the plain layout and 6 in the extended one; plain
    // sizes 0 to 2 mean none.
    const std::size_t count = extended ? size : size > 2 ? size - 2u : 0u;
    auto data = r.bytes(count);
    item.creationData.assign(data.begin(), data.end());
    return item;
}

} // namespace

std::optional<DialogTemplate> parseDialogTemplate(std::span<const uint8_t> data)
{
    const bool extended = isExtended(data);
    ByteReader r(data);
    DialogTemplate t;
    if (extended) {
        r.skip(8); // version, signature, help id
        t.exStyle = r.u32();
        t.style = r.u32();
    } else {
        t.style = r.u32();
        t.exStyle = r.u32();
    }
    const uint16_t count = r.u16();
    readPlacement(r, t.x, t.y, t.cx, t.cy);
    t.menu = templateText(r.nameOrOrdinal());
    t.className = templateText(r.nameOrOrdinal());
    t.caption = ansiFromUtf16(r.utf16z());
    if (t.style & kSetFont) {
        t.pointSize = r.u16();
        if (extended) r.skip(4); // weight, italic, character set
        t.fontName = ansiFromUtf16(r.utf16z());
    }
    // Testing the reader each time keeps a large count in short data from adding items that were
    // never there.
    for (unsigned i = 0; i < count && r.ok(); ++i) t.items.push_back(readItem(r, extended));
    if (!r.ok()) return std::nullopt;
    return t;
}

std::optional<DialogTemplate> loadDialogTemplate(uint16_t instance, const char *name)
{
    const ResourceModule *module = instance == 0 ? &systemModule() : context().module.get();
    if (!module) return std::nullopt;
    auto data = module->find(ResourceType::Dialog, ResourceName::fromProgram(name));
    if (!data) return std::nullopt;
    return parseDialogTemplate(*data);
}

} // namespace platform
