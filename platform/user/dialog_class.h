// The dialog class ("#32770"), which every dialog box is made of.
#pragma once

namespace platform {

void registerDialogClass();

} // namespace platform
