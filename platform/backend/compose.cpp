/*
 * Runs key presses through an xkbcommon compose state and tells the caller what each one types.
 * The constructor only fixes the locale name; the first feed with a real keysym loads the tables.
 * From then on the state carries a sequence from one feed to the next, until it composes, is
 * cancelled or is reset.
 */
#include "compose.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace platform {

// Owns the three xkbcommon objects. Unreferencing a null one does nothing, so a partly built set
// can be deleted too.
struct Composer::Tables {
    xkb_context *context = nullptr;
    xkb_compose_table *table = nullptr;
    xkb_compose_state *state = nullptr;
    ~Tables()
    {
        xkb_compose_state_unref(state);
        xkb_compose_table_unref(table);
        xkb_context_unref(context);
    }
};

namespace {

// The first variable that is set and not empty wins, in the usual locale precedence.
const char *userLocale()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *value = std::getenv(name); value && *value) return value;
    return "C";
}

// The code point of a UTF-8 text of exactly one character; 0 otherwise.
uint32_t onlyCodePoint(const unsigned char *s, int length)
{
    // C3 A9 gives 3 << 6 | 0x29 = 0xE9. Empty, longer and four-byte texts fall through to 0.
    if (length == 1 && s[0] < 0x80) return s[0];
    if (length == 2 && (s[0] & 0xE0) == 0xC0) return uint32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    if (length == 3 && (s[0] & 0xF0) == 0xE0) return uint32_t(s[0] & 0x0F) << 12 | uint32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    return 0;
}

} // namespace

Composer::Composer() : locale_(userLocale()) {}

void Composer::load()
{
    loaded_ = true;
    auto *t = new Tables;
    t->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (t->context) t->table = xkb_compose_table_new_from_locale(t->context, locale_.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (t->table) t->state = xkb_compose_state_new(t->table, XKB_COMPOSE_STATE_NO_FLAGS);
    // Each step above needs the one before, so a null state covers every failure; tables_ then
    // stays null and feed passes all keys.
    if (!t->state) {
        delete t;
        return;
    }
    tables_ = t;
}

Composer::~Composer()
{
    delete tables_;
}

Composer::Result Composer::feed(Keysym key, Keysym &composed)
{
    if (key == XKB_KEY_NoSymbol) return Result::Pass;
    if (!loaded_) load();
    if (!tables_) return Result::Pass;
    // Shift and the other modifiers take no part in a sequence.
    if (xkb_compose_state_feed(tables_->state, xkb_keysym_t(key)) == XKB_COMPOSE_FEED_IGNORED) {
        // An ignored key leaves the state alone, so a sequence under way is still reported as
        // going on.
        return xkb_compose_state_get_status(tables_->state) == XKB_COMPOSE_COMPOSING ? Result::Composing
                                                                                   : Result::Pass;
    }
    switch (xkb_compose_state_get_status(tables_->state)) {
    case XKB_COMPOSE_COMPOSING:
        return Result::Composing;
    case XKB_COMPOSE_COMPOSED: {
        // Some results have no single keysym. Their text is then tried as a Unicode keysym, U+00E9
        // becoming 0x10000E9; if it is not one character, composed stays XKB_KEY_NoSymbol.
        composed = Keysym(xkb_compose_state_get_one_sym(tables_->state));
        if (composed == XKB_KEY_NoSymbol) {
            char text[8] = {};
            int length = xkb_compose_state_get_utf8(tables_->state, text, sizeof text);
            if (uint32_t code = onlyCodePoint(reinterpret_cast<const unsigned char *>(text), length))
                composed = Keysym(0x1000000 + code);
        }
        // The result must be read before this, as the reset drops it.
        xkb_compose_state_reset(tables_->state);
        return Result::Composed;
    }
    case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(tables_->state);
        return Result::Cancelled;
    case XKB_COMPOSE_NOTHING:
    default:
        return Result::Pass;
    }
}

void Composer::reset()
{
    if (tables_) xkb_compose_state_reset(tables_->state);
}

} // namespace platform
