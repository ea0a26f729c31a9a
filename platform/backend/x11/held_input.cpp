#include "held_input.h"

#include "core/secrets/wipe.h"

namespace platform::x11 {

HeldInput::HeldInput()
{
    // Room for all of it at once: a vector that grows leaves its old
    // storage behind unwiped.
    held_.reserve(most);
}

HeldInput::~HeldInput()
{
    wipe(held_);
}

void HeldInput::hold(const InputEvent &in)
{
    // The others move up over the oldest.
    if (held_.size() >= most) held_.erase(held_.begin());
    held_.push_back(in);
}

void HeldInput::release(bool windowShown, bool keyboardGrabbed, std::vector<InputEvent> &out)
{
    if (held_.empty()) return;
    if (windowShown && !keyboardGrabbed) return;
    if (windowShown) out.insert(out.end(), held_.begin(), held_.end());
    wipe(held_);
}

} // namespace platform::x11
