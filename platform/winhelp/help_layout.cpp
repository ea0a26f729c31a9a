/*
 * Turns a topic into lines of placed pieces while the constructor runs; afterwards the result is
 * only read. The title and each paragraph are cut into words, the words are measured and packed
 * into lines, and placeLine then fixes each line's height and baseline and records the jump areas.
 * y_ carries the top of the next line from step to step, so paragraphs must be added in page
 * order.
 */
#include "winhelp/help_layout.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char bullet = '\x95'; // the bullet of the ANSI character set

} // namespace

// A run of text between blanks; its pieces carry x relative to the word.
struct HelpLayout::Word {
    std::vector<Piece> pieces;
    int width = 0;
};

HelpLayout::HelpLayout(const HelpTopic &topic, int width, const Measure &measure, const HelpLayoutStyle &style)
    : width_(width), measure_(measure), style_(style)
{
    y_ = style_.margin;
    HelpParagraph title;
    title.spans.push_back({HelpSpan::Style::Plain, topic.title, 0});
    addParagraph(title, true);
    bool first = true;
    for (const HelpParagraph &p : topic.paragraphs) {
        const int before = y_;
        y_ += first ? style_.titleGap : style_.paragraphGap;
        const std::size_t count = lines_.size();
        addParagraph(p);
        if (lines_.size() == count) {
            y_ = before; // nothing to show: no gap either
            continue;
        }
        first = false;
    }
    height_ = y_ + style_.margin;
}

int HelpLayout::jumpAt(Point p) const
{
    for (std::size_t i = 0; i < jumps_.size(); ++i)
        for (const Rect &r : jumps_[i].areas)
            if (r.contains(p)) return int(i);
    return -1;
}

const HelpFaceMetrics &HelpLayout::metrics(HelpFace face) const
{
    return face == HelpFace::Title ? style_.title : face == HelpFace::Bold ? style_.bold : style_.text;
}

void HelpLayout::addParagraph(const HelpParagraph &paragraph, bool title)
{
    // The words: blanks end a word; spans that touch without a blank share one.
    std::vector<Word> words;
    Word word;
    auto endWord = [&] {
        if (!word.pieces.empty()) words.push_back(std::move(word));
        word = Word{};
    };
    for (const HelpSpan &span : paragraph.spans) {
        int jump = -1;
        if (span.style == HelpSpan::Style::Jump) {
            // Each jump span gets its own entry, even one without text; its areas then stay empty,
            // which users of jumps() must allow for.
            jump = int(jumps_.size());
            jumps_.push_back({span.target, {}});
        }
        const HelpFace face = title                                  ? HelpFace::Title
                              : span.style == HelpSpan::Style::Bold ? HelpFace::Bold
                                                                    : HelpFace::Text;
        for (char c : span.text) {
            if (c == ' ') {
                endWord();
                continue;
            }
            // Comparing jump indexes keeps two touching jumps apart even when they share a target.
            if (word.pieces.empty() || word.pieces.back().face != face || word.pieces.back().jump != jump)
                word.pieces.push_back(Piece{0, 0, {}, face, jump, 0});
            word.pieces.back().text.push_back(c);
        }
    }
    endWord();
    for (Word &w : words) {
        w.width = 0;
        for (Piece &piece : w.pieces) {
            piece.x = w.width;
            piece.width = measure_(piece.text, piece.face);
            w.width += piece.width;
        }
    }

    int left = style_.margin;
    std::vector<Piece> label;
    if (paragraph.kind != HelpParagraph::Kind::Text) {
        std::string text = paragraph.kind == HelpParagraph::Kind::Bullet ? std::string(1, bullet) : paragraph.label;
        int labelWidth = measure_(text, HelpFace::Text);
        label.push_back(Piece{left, 0, text, HelpFace::Text, -1, labelWidth});
        // At the default style a label 5 wide keeps the indent of 16; one 20 wide needs 20 + 4 =
        // 24, so its text starts at 32.
        left += std::max(style_.indent, labelWidth + style_.margin / 2);
    }
    if (words.empty() && label.empty()) return;

    // Fill lines greedily.
    const int right = std::max(left + 1, width_ - style_.margin);
    // Only the first line takes the label, but left stays moved in for all of them. An item
    // without words still gets a line for its label.
    std::vector<Piece> line = std::move(label);
    int x = left;
    bool lineHasWords = false;
    auto newLine = [&] {
        placeLine(std::move(line));
        line.clear();
        x = left;
        lineHasWords = false;
    };
    // Adds text at x; text in the face and jump of the line's last piece joins
    // it, and the grown piece is measured again.
    auto put = [&](const Piece &piece, std::string_view text, int textWidth, bool blank, int space) {
        // A label has the face and jump of plain text; without the lineHasWords test the first
        // word would be joined to it.
        Piece *last = lineHasWords && !line.empty() ? &line.back() : nullptr;
        if (last && last->face == piece.face && last->jump == piece.jump) {
            if (blank) last->text.push_back(' ');
            last->text += text;
            last->width = measure_(last->text, last->face);
            x = last->x + last->width;
        } else {
            // Between unlike pieces the blank is a gap in x, not a character, so a jump's area
            // does not reach over it.
            if (!blank) space = 0;
            line.push_back(Piece{x + space, 0, std::string(text), piece.face, piece.jump, textWidth});
            x += space + textWidth;
        }
        lineHasWords = true;
    };
    // A blank is as wide as in the text face, except between words of a title.
    auto spaceAfterLast = [&] {
        if (!lineHasWords) return 0;
        return measure_(" ", line.back().face == HelpFace::Title ? HelpFace::Title : HelpFace::Text);
    };

    for (const Word &w : words) {
        int space = spaceAfterLast();
        // With right at 192, x at 150 and a blank of 4, a word of 38 still fits and one of 39
        // wraps.
        if (lineHasWords && x + space + w.width > right) {
            newLine();
            space = 0;
        }
        if (w.width <= right - left) {
            for (std::size_t i = 0; i < w.pieces.size(); ++i)
                put(w.pieces[i], w.pieces[i].text, w.pieces[i].width, i == 0 && lineHasWords, space);
            continue;
        }
        // Too wide for any line: break it between characters.
        bool first = true;
        // The test above has already ended a line that had words. Each new line takes at least one
        // character, however narrow the page, and the last one stays open for the next word.
        for (const Piece &piece : w.pieces) {
            for (char c : piece.text) {
                const std::string one(1, c);
                const int cw = measure_(one, piece.face);
                const bool blank = first && lineHasWords;
                if (lineHasWords && x + (blank ? space : 0) + cw > right) {
                    newLine();
                    put(piece, one, cw, false, 0);
                } else {
                    put(piece, one, cw, blank, space);
                }
                first = false;
            }
        }
    }
    if (!line.empty()) placeLine(std::move(line));
}

void HelpLayout::placeLine(std::vector<Piece> pieces)
{
    // Faces share one baseline: text of height 13 and ascent 11 beside bold of 16 and 12 gives a
    // line of 12 + 4 = 16, with the text cell 1 below its top.
    int ascent = 0, descent = 0;
    for (const Piece &p : pieces) {
        const HelpFaceMetrics &m = metrics(p.face);
        ascent = std::max(ascent, m.ascent);
        descent = std::max(descent, m.height - m.ascent);
    }
    Line line;
    line.top = y_;
    line.height = ascent + descent;
    line.baseline = y_ + ascent;
    for (Piece &p : pieces) {
        p.y = line.baseline - metrics(p.face).ascent;
        // The area has the full line height, and a jump broken over two lines gets one on each.
        if (p.jump >= 0)
            jumps_[std::size_t(p.jump)].areas.push_back(Rect::ofSize(p.x, line.top, p.width, line.height));
    }
    line.pieces = std::move(pieces);
    y_ += line.height;
    lines_.push_back(std::move(line));
}

} // namespace platform
