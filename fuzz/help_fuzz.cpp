// The help file reader: any bytes are taken whole or refused with a reason.
// A file taken has topics with unique context numbers and titles of 1 to 127
// characters, no control characters in its texts, and jumps only to topics
// it has.  Reading the same bytes again gives the same file.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "winhelp/help_file.h"

namespace {

void require(bool ok, const char *what)
{
    if (ok) return;
    std::fprintf(stderr, "help fuzz: %s\n", what);
    std::abort();
}

void checkText(const std::string &text)
{
    for (unsigned char c : text) require(c >= 0x20 && c != 0x7F, "a control character in a text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string error;
    const std::optional<platform::HelpFile> file = platform::HelpFile::parse(bytes, &error);
    if (!file) {
        require(!error.empty(), "refused without a reason");
        return 0;
    }
    require(!file->topics().empty(), "a file without topics");
    require(&file->contents() == &file->topics().front(), "the contents are not the first topic");
    require(file->title().size() <= platform::HelpFile::maxTitleLength, "title too long");
    checkText(file->title());
    std::set<uint32_t> contexts;
    for (const platform::HelpTopic &t : file->topics()) {
        require(contexts.insert(t.context).second, "a context number used twice");
        require(file->find(t.context) == &t, "find gives another topic");
        require(!t.title.empty() && t.title.size() <= platform::HelpFile::maxTitleLength, "title length");
        checkText(t.title);
    }
    for (const platform::HelpTopic &t : file->topics())
        for (const platform::HelpParagraph &p : t.paragraphs) {
            checkText(p.label);
            for (const platform::HelpSpan &s : p.spans) {
                checkText(s.text);
                if (s.style == platform::HelpSpan::Style::Jump) {
                    require(!s.text.empty(), "a jump without text");
                    require(file->find(s.target) != nullptr, "a jump to a missing topic");
                }
            }
        }

    const std::optional<platform::HelpFile> again = platform::HelpFile::parse(bytes);
    require(again && again->topics().size() == file->topics().size() && again->title() == file->title(),
            "read twice, read differently");
    for (std::size_t i = 0; i < file->topics().size(); ++i)
        require(again->topics()[i].paragraphs == file->topics()[i].paragraphs, "paragraphs differ when read again");
    return 0;
}
