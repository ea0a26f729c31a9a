// Help files: the platform's own text format for the topics WinHelp shows
// (docs/help-format.md).  A file is read and checked completely when it is
// loaded; the texts are then held in the ANSI character set (Windows-1252).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A run of text in one style.
struct HelpSpan {
    enum class Style : uint8_t { Plain, Bold, Jump };
    Style style = Style::Plain;
    std::string text;
    uint32_t target = 0; // Jump: the context number of the topic it shows

    bool operator==(const HelpSpan &) const = default;
};

struct HelpParagraph {
    enum class Kind : uint8_t { Text, Bullet, Numbered };
    Kind kind = Kind::Text;
    std::string label; // Numbered: the number as written, with its full stop ("2.")
    std::vector<HelpSpan> spans;

    bool operator==(const HelpParagraph &) const = default;
};

struct HelpTopic {
    uint32_t context = 0;
    std::string title;
    std::vector<HelpParagraph> paragraphs;
};

class HelpFile {
public:
    static constexpr std::size_t maxFileSize = std::size_t(1) << 20;
    static constexpr std::size_t maxTitleLength = 127;

    // Reads and checks a file; nullopt (with the reason in error, when given)
    // when the file cannot be read, is larger than maxFileSize or is malformed.
    static std::optional<HelpFile> load(const std::filesystem::path &, std::string *error = nullptr);
    // The same for bytes already in memory.
    static std::optional<HelpFile> parse(std::string_view bytes, std::string *error = nullptr);

    // The #title text; empty when the file has none.
    const std::string &title() const { return title_; }
    // In file order; never empty.
    const std::vector<HelpTopic> &topics() const { return topics_; }
    // The first topic, which is the contents topic.
    const HelpTopic &contents() const { return topics_.front(); }
    // The topic with this context number, or null.
    const HelpTopic *find(uint32_t context) const;

private:
    friend class HelpParser;
    HelpFile() = default;

    std::string title_;
    std::vector<HelpTopic> topics_;
};

} // namespace platform
