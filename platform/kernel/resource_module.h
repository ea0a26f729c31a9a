// A module's resources, read from a compiled resource file (.res) as windres
// writes it: a sequence of entries, each a header naming the resource's type
// and name followed by its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The compiled resource files embedded in the program (resources/embed.S).
extern "C" {
extern const uint8_t frima_res_start[];
extern const uint8_t frima_res_end[];
extern const uint8_t frima_system_res_start[];
extern const uint8_t frima_system_res_end[];
}

namespace platform {

// The predefined resource types used here.
enum class ResourceType : uint16_t {
    Bitmap = 2,
    Icon = 3,
    Dialog = 5,
    String = 6,
    GroupIcon = 14,
};

// How a resource or its type is named: a 16-bit id or a text.
class ResourceName {
public:
    static ResourceName fromId(uint16_t id) { return ResourceName(id, {}); }
    static ResourceName fromText(std::u16string text) { return ResourceName(std::nullopt, std::move(text)); }
    // A name as a program passes it: an integer made with MAKEINTRESOURCE, a
    // text "#123" standing for id 123, or a name in the ANSI character set.
    static ResourceName fromProgram(const char *name);

    bool isId() const { return id_.has_value(); }
    uint16_t id() const { return id_.value_or(0); }
    const std::u16string &text() const { return text_; }

    // Ids compare as numbers, texts without regard to letter case.
    bool matches(const ResourceName &other) const;

private:
    ResourceName(std::optional<uint16_t> id, std::u16string text) : id_(id), text_(std::move(text)) {}
    std::optional<uint16_t> id_;
    std::u16string text_;
};

class ResourceModule {
public:
    // Reads the entries of a .res image, which must outlive the module.
    // Reading stops at the first entry that does not fit its stated sizes:
    // the module then holds the resources before it.
    explicit ResourceModule(std::span<const uint8_t> image);

    // The data of the first resource of that type and name, whatever its language.
    std::optional<std::span<const uint8_t>> find(ResourceType type, const ResourceName &name) const;
    std::optional<std::span<const uint8_t>> find(ResourceType type, uint16_t id) const
    {
        return find(type, ResourceName::fromId(id));
    }

    // String id of the string table; nullopt when missing (an empty string
    // counts as missing, as the table cannot tell them apart).
    std::optional<std::u16string> string(uint16_t id) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        ResourceName type;
        ResourceName name;
        std::span<const uint8_t> data;
    };
    std::vector<Entry> entries_;
};

// UTF-16 resource text in the platform's ANSI character set (Windows-1252);
// characters it lacks become '?'.
std::string ansiFromUtf16(std::u16string_view text);
char16_t utf16FromAnsi(unsigned char c);

// The platform's own system module (the stock icons), from the embedded
// system.res.
const ResourceModule &systemModule();

} // namespace platform
