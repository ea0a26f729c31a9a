// The layout of a help topic: its title and paragraphs broken into lines of
// styled pieces for a given width, with the places of its jumps.  Measuring is
// left to the caller, so the layout knows nothing of device contexts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "winhelp/help_file.h"

namespace platform {

// The faces a topic is shown in: the text face, its bold form and the title face.
enum class HelpFace : uint8_t { Text, Bold, Title };

struct HelpFaceMetrics {
    int height = 13; // cell height
    int ascent = 11;
};

// What the layout needs to know of the faces and of the page.
struct HelpLayoutStyle {
    HelpFaceMetrics text;
    HelpFaceMetrics bold;
    HelpFaceMetrics title{16, 13};
    int margin = 8;       // left, right and top of the page
    int indent = 16;      // hanging indent of list items
    int paragraphGap = 6; // between paragraphs
    int titleGap = 8;     // below the title
};

class HelpLayout {
public:
    // Width in pixels of text in a face.  Widths need not add up: a run that
    // grows is measured again as a whole.
    using Measure = std::function<int(std::string_view text, HelpFace)>;

    struct Piece {
        int x = 0;
        int y = 0; // top of the piece's cell: the line's baseline less the face's ascent
        std::string text;
        HelpFace face = HelpFace::Text;
        int jump = -1; // index into jumps(), -1 for text that is not a jump
        int width = 0;
    };
    struct Line {
        int top = 0;
        int height = 0;
        int baseline = 0; // from the page top
        std::vector<Piece> pieces;
    };
    struct Jump {
        uint32_t target = 0;
        std::vector<Rect> areas; // page coordinates, one per piece
    };

    HelpLayout() = default;
    // Lays the topic out for a page width pixels wide.  Words wrap at blanks; a
    // word wider than the room on its own line is broken between characters.
    HelpLayout(const HelpTopic &, int width, const Measure &, const HelpLayoutStyle & = {});

    const std::vector<Line> &lines() const { return lines_; }
    const std::vector<Jump> &jumps() const { return jumps_; }
    // The height of the page, bottom margin included.
    int height() const { return height_; }
    // The jump at a page position, -1 when there is none.
    int jumpAt(Point) const;

private:
    struct Word;
    void addParagraph(const HelpParagraph &, bool title = false);
    const HelpFaceMetrics &metrics(HelpFace) const;
    void placeLine(std::vector<Piece> pieces);

    int width_ = 0;
    Measure measure_;
    HelpLayoutStyle style_;
    std::vector<Line> lines_;
    std::vector<Jump> jumps_;
    int y_ = 0;
    int height_ = 0;
};

} // namespace platform
