/* The stored form of a password: the text upper-cased, then scrambled in
 * place by two XOR passes whose steps only ever produce safe characters.
 * The form is never decoded; a typed password is checked by encoding it and
 * comparing the two stored forms. */
#include "password/password.h"

#define STAR_KEY 42 /* the code of "*" */

/* The characters a scramble step may produce: nothing below "!", no "=",
 * "[" or "]", and none of 0x7F..0x90 and 0x93..0x9F. */
static BOOL IsSafeChar(BYTE c)
{
    if (c <= 0x20) return FALSE;
    if (c == 0x3D || c == 0x5B || c == 0x5D) return FALSE;
    if (c >= 0x7F && c <= 0x90) return FALSE;
    if (c >= 0x93 && c <= 0x9F) return FALSE;
    return TRUE;
}

/* XORs the character with the low byte of key, but only when the result is
 * a safe character; the character it starts from is not tested. */
BOOL TryXorChar(BYTE *c, WORD key)
{
    BYTE t;

    t = (BYTE)(*c ^ (key & 0xFF));
    if (!IsSafeChar(t)) return 0;
    *c = t;
    return 1;
}

/* The first position a pass visits: the length, then the star. */
static BYTE ScrambleFirst(BYTE c, WORD length)
{
    TryXorChar(&c, length);
    TryXorChar(&c, STAR_KEY);
    return c;
}

/* Every other position: the length, the position, then the neighbour the
 * pass rewrote just before. */
static BYTE ScrambleNext(BYTE c, WORD length, WORD position, BYTE neighbour)
{
    TryXorChar(&c, length);
    TryXorChar(&c, position);
    TryXorChar(&c, neighbour);
    return c;
}

/* Pass 0: left to right, each character keyed by the one before it. */
static void ScrambleForward(BYTE *text, WORD length)
{
    WORD i;

    text[0] = ScrambleFirst(text[0], length);
    for (i = 1; i < length; i++)
        text[i] = ScrambleNext(text[i], length, i, text[i - 1]);
}

/* Pass 1: right to left, each character keyed by the one after it. */
static void ScrambleBackward(BYTE *text, WORD length)
{
    WORD i;

    text[length - 1] = ScrambleFirst(text[length - 1], length);
    for (i = length - 1; i > 0; i--)
        text[i - 1] = ScrambleNext(text[i - 1], length, (WORD)(i - 1), text[i]);
}

/* Both passes in place; a one-character text gets the first pass only and
 * the empty text stays as it is.  The length never changes. */
void ScramblePassword(LPSTR text)
{
    WORD length;

    length = (WORD)lstrlen(text);
    if (length == 0) return;
    ScrambleForward((BYTE *)text, length);
    if (length < 2) return;
    ScrambleBackward((BYTE *)text, length);
}

/* Brings a password text into its stored form, in place. */
void EncodePassword(LPSTR text)
{
    AnsiUpper(text);
    ScramblePassword(text);
}
