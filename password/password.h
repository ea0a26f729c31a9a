/* The stored form of the screen-saver password, shared with the Control
 * Panel and the other savers through control.ini. */
#ifndef PASSWORD_H
#define PASSWORD_H

#include "frame/frima.h"

void EncodePassword(LPSTR text);
void ScramblePassword(LPSTR text);
BOOL TryXorChar(BYTE *c, WORD key);
void ClearPassword(LPSTR text, int size);

#endif
