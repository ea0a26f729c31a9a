/*
 * Feeds a program's message loop from posted messages, the quit flag, hardware input, painting and
 * timers, tried in that order by peek. Mouse and key events wait in input_ and become messages
 * only when fetched: takeInput converts the front event once as a trial, and again with commit set
 * when it is removed, so that looking at a deliverable event changes no key state, click record or
 * activation. get and waitForInput alternate peek with idle, which shows the screen and waits for
 * the backend. Sending runs window procedures in between, so handles are looked up again
 * afterwards.
 */
#include "message_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/context.h"
#include "core/diagnostics.h"
#include "core/lifecycle.h"
#include "core/run_results.h"
#include "core/secrets/wipe.h"
#include "core/tracer.h"
#include "frame_metrics.h"
#include "gdi/bitmap.h"
#include "window_manager.h"

namespace platform {

namespace {

bool isKeyboardMessage(UINT message)
{
    // The range takes in WM_CHAR and the system key messages too, so remember blanks typed
    // characters as well as key codes.
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

} // namespace

MessageQueue &queue()
{
    return *context().queue;
}

MessageQueue::MessageQueue(Context &context) : context_(context)
{
    if (context_.screen) cursor_ = {context_.screen->width() / 2, context_.screen->height() / 2};
}

uint32_t MessageQueue::now() const
{
    return context_.backend ? context_.backend->now() : 0;
}

void MessageQueue::post(const MSG &m)
{
    // Whatever time and position the caller filled in are replaced by those of the moment of
    // posting.
    MSG copy = m;
    copy.time = now();
    copy.pt = {cursor_.x, cursor_.y};
    posted_.push_back(copy);
}

void MessageQueue::postQuit(int code)
{
    // Only a flag is set, so messages already posted are still fetched first; a second call
    // replaces the exit code.
    quitPosted_ = true;
    quitCode_ = code;
}

bool MessageQueue::matches(const MSG &m, HWND filter, UINT first, UINT last) const
{
    // A window filter also lets through messages for the window's descendants. A range of 0 to 0
    // means any message; otherwise both ends are included.
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

// --- Input -----------------------------------------------------------------

void MessageQueue::setCursor(Point p, bool fromProgram)
{
    const int w = context_.screen->width(), h = context_.screen->height();
    // The cursor stays on the screen: at a width of 640, an x of 700 becomes 639.
    p.x = std::clamp(p.x, 0, w - 1);
    p.y = std::clamp(p.y, 0, h - 1);
    bool moved = !(p == cursor_);
    cursor_ = p;
    if (fromProgram) {
        if (context_.tracer)
            context_.tracer->event("SetCursorPos -> " + std::to_string(p.x) + " " + std::to_string(p.y));
        if (context_.backend) context_.backend->cursorMoved(p);
        // Moving the cursor makes the window under it see a mouse move, as a real movement would.
        if (moved) input_.push_back(InputEvent{InputEvent::Kind::MouseMove, p});
    }
}

void MessageQueue::pushInput(const InputEvent &e)
{
    switch (e.kind) {
    case InputEvent::Kind::MouseMove:
        if (e.position == cursor_) return;
        setCursor(e.position, false);
        input_.push_back(InputEvent{InputEvent::Kind::MouseMove, cursor_});
        return;
    case InputEvent::Kind::ButtonDown:
    case InputEvent::Kind::ButtonUp: {
        // A button event at a new place queues a move first, so the program sees the pointer
        // arrive before the click. The event then takes the clamped cursor position.
        if (!(e.position == cursor_)) pushInput(InputEvent{InputEvent::Kind::MouseMove, e.position});
        InputEvent copy = e;
        copy.position = cursor_;
        input_.push_back(copy);
        return;
    }
    case InputEvent::Kind::Activate:
        // Activation does not wait in input_: its messages are sent to the windows at once, while
        // the events are being taken in.
        windows().applicationActivated();
        return;
    case InputEvent::Kind::Deactivate:
        windows().applicationDeactivated();
        return;
    case InputEvent::Kind::ScreenSize:
        // Not in the middle of whatever the program is doing: when it next waits.
        newScreenSize_ = e.position;
        return;
    case InputEvent::Kind::Close:
        // As the Close item of its system menu; a window disabled by a modal
        // dialog cannot be closed from its frame either.
        if (windows().get(e.window) && windows().isEnabled(e.window))
            post(MSG{e.window, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {0, 0}});
        return;
    default:
        input_.push_back(e);
    }
}

int MessageQueue::keyState(int vk) const
{
    uint8_t s = keys_[vk & 0xFF];
    // The high bit becomes a negative 16-bit value, as GetKeyState callers test for: a stored 0x81
    // (down, toggled on) gives -32767.
    return (s & 0x80 ? int(int16_t(0x8000)) : 0) | (s & 1);
}

// Returns nothing if no window is hit, the target is disabled, or a handler destroys it.
// WM_NCHITTEST is sent in the trial as well, so a window can be asked twice for one event.
std::optional<MSG> MessageQueue::mouseMessage(const InputEvent &e, bool commit)
{
    WindowManager &wm = windows();
    HWND target = wm.captureWindow() ? wm.captureWindow() : wm.windowFromPoint(e.position);
    if (!target) return std::nullopt;
    int hit = HTCLIENT;
    // A capturing window gets the mouse wherever it is. It is not hit-tested: hit stays HTCLIENT,
    // and the client coordinates may be negative.
    if (!wm.captureWindow()) {
        hit = int(int16_t(wm.send(target, WM_NCHITTEST, 0, MAKELPARAM(e.position.x, e.position.y))));
        if (!wm.get(target)) return std::nullopt;
    }
    bool down = e.kind == InputEvent::Kind::ButtonDown;
    bool up = e.kind == InputEvent::Kind::ButtonUp;
    UINT base = WM_MOUSEMOVE;
    if (down) base = e.button == 0 ? WM_LBUTTONDOWN : e.button == 1 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    if (up) base = e.button == 0 ? WM_LBUTTONUP : e.button == 1 ? WM_RBUTTONUP : WM_MBUTTONUP;

    // A control of a disabled window (a dialog under a nested modal one) is
    // as unreachable as the window itself.
    bool reachable = true;
    for (HWND w = target; w; w = wm.get(w)->isChild() ? wm.get(w)->parent : 0)
        if (!wm.isEnabled(w)) reachable = false;
    // The capture window still gets its mouse input while it or a parent is disabled.
    if (!reachable && !wm.captureWindow()) {
        // takeInput gets here by a committing call made after the trial failed and the event was
        // dropped, so one click beeps once however often the queue is peeked.
        if (commit && down) {
            // A click on a window disabled by a modal dialog brings that dialog forward.
            HWND top = wm.topLevelOf(target);
            for (HWND t : wm.topLevelWindows())
                if (wm.get(t)->owner == top && wm.isVisible(t) && wm.isEnabled(t)) {
                    wm.activate(t, false);
                    break;
                }
            MessageBeep(0);
        }
        if (commit) wm.send(target, WM_SETCURSOR, target, MAKELONG(HTNOWHERE, base));
        return std::nullopt;
    }

    if (commit) {
        if (down) {
            HWND top = wm.topLevelOf(target);
            if (top != wm.activeWindow()) {
                LRESULT r = wm.send(target, WM_MOUSEACTIVATE, top, MAKELONG(hit, base));
                // An answer of 0, which a window without a procedure also gives, counts as
                // consent. Activation runs further handlers, hence the lookup of the target after
                // it.
                if (r == MA_ACTIVATE || r == 0) wm.activate(top, false, WA_CLICKACTIVE);
                if (!wm.get(target)) return std::nullopt;
            }
        }
        wm.send(target, WM_SETCURSOR, target, MAKELONG(hit, base));
        if (!wm.get(target)) return std::nullopt;
    }

    MSG m{};
    m.hwnd = target;
    m.time = now();
    m.pt = {e.position.x, e.position.y};
    WORD keys = 0;
    if (keys_[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
    if (keys_[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
    if (keys_[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
    if (keys_[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
    if (keys_[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
    const int buttonKey = e.button == 0 ? VK_LBUTTON : e.button == 1 ? VK_RBUTTON : VK_MBUTTON;
    // keys_ does not yet include this event, so its own button is added or removed here. A left
    // press with Shift held gives MK_SHIFT | MK_LBUTTON.
    if (down) keys |= e.button == 0 ? MK_LBUTTON : e.button == 1 ? MK_RBUTTON : MK_MBUTTON;
    if (up) keys &= ~(e.button == 0 ? MK_LBUTTON : e.button == 1 ? MK_RBUTTON : MK_MBUTTON);

    UINT message = base;
    if (down) {
        Window *w = wm.get(target);
        bool dbl = w && w->windowClass && (w->windowClass->style & CS_DBLCLKS) && lastClick_.window == target &&
                   lastClick_.button == e.button && m.time - lastClick_.time <= metrics::doubleClickTime &&
                   std::abs(e.position.x - lastClick_.position.x) <= metrics::doubleClickDistance / 2 &&
                   std::abs(e.position.y - lastClick_.position.y) <= metrics::doubleClickDistance / 2;
        // Each double-click message lies 2 above its press: WM_LBUTTONDOWN 0x201 becomes 0x203.
        // The second press may be up to 500 ms later and 2 pixels away on each axis.
        if (dbl) message = base + 2;
        if (commit) {
            // A double click clears the record, so a third quick press counts as a first one
            // again.
            lastClick_ = dbl ? LastClick{} : LastClick{target, e.button, m.time, e.position};
        }
    }
    if (commit) {
        // A press flips the toggle bit and sets the down bit; a release keeps only the toggle. Two
        // clicks take a button through 0x81, 0x01, 0x80 and 0x00.
        if (down) keys_[buttonKey] = uint8_t((keys_[buttonKey] ^ 1) | 0x80);
        if (up) keys_[buttonKey] &= 1;
    }
    if (hit == HTCLIENT) {
        Rect client = wm.clientRect(target);
        m.message = message;
        m.wParam = keys;
        m.lParam = MAKELPARAM(e.position.x - client.left, e.position.y - client.top);
    } else {
        // The non-client messages run parallel to the client ones: 0x201 - 0x200 + 0xA0 gives
        // 0xA1, WM_NCLBUTTONDOWN. They carry the hit code and screen coordinates instead of key
        // flags and client coordinates.
        m.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m.wParam = WPARAM(hit);
        m.lParam = MAKELPARAM(e.position.x, e.position.y);
    }
    return m;
}

std::optional<MSG> MessageQueue::keyMessage(const InputEvent &e, bool commit)
{
    WindowManager &wm = windows();
    const int vk = e.virtualKey & 0xFF;
    bool down = e.kind == InputEvent::Kind::KeyDown;
    bool altHeld = (keys_[VK_MENU] & 0x80) != 0;
    bool controlHeld = (keys_[VK_CONTROL] & 0x80) != 0;
    if (commit) {
        // Only a fresh press flips the toggle bit; auto-repeat leaves it alone, or a held Caps
        // Lock would keep switching.
        if (down)
            keys_[vk] = uint8_t((e.repeat ? keys_[vk] : keys_[vk] ^ 1) | 0x80);
        else
            keys_[vk] &= 1;
        if (vk == VK_MENU) altHeld = down;
    } else if (vk == VK_MENU) {
        // The trial must see Alt as it will be after this event, so that it picks the same message
        // as the committing call.
        altHeld = down;
    }
    HWND target = wm.focusWindow();
    // Ctrl+Alt combinations stay ordinary keys. Releasing Alt is still a system key, although
    // altHeld is already false by then.
    bool system = (altHeld && !controlHeld) || vk == VK_F10 || vk == VK_MENU;
    if (!target) {
        target = wm.activeWindow();
        system = true; // with no focus window, keys go to the active window as system keys
    }
    // By now a committing call has updated keys_, which is why takeInput makes one even for a key
    // that nobody receives.
    if (!target) return std::nullopt;
    MSG m{};
    m.hwnd = target;
    m.time = now();
    m.pt = {cursor_.x, cursor_.y};
    m.message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    m.wParam = WPARAM(vk);
    // The low part is a repeat count of 1; bit 29 means Alt is held, bit 30 that the key was
    // already down, bit 31 a release. Alt+F4 pressed gives 0x20000001, a plain release 0xC0000001.
    DWORD lp = 1;
    if (altHeld && vk != VK_MENU) lp |= 1u << 29;
    if (vk == VK_MENU && down) lp |= 1u << 29;
    if (!down) lp |= (1u << 30) | (1u << 31);
    else if (e.repeat) lp |= 1u << 30;
    m.lParam = LPARAM(LONG(lp));
    // Only a key-down that is really removed leaves its character for translate; the window,
    // message and key stored with it tell translate whether it is given that same message.
    if (commit && down) pendingCharacter_ = {target, m.message, m.wParam, e.character};
    return m;
}

// The last message taken, without a key's code: typed text leaves no copy here.
void MessageQueue::remember(const MSG &m)
{
    last_ = m;
    if (isKeyboardMessage(m.message)) last_.wParam = 0;
}

void MessageQueue::dropFirstInput()
{
    wipeObject(input_.front()); // typed text leaves no copy behind
    input_.pop_front();
}

bool MessageQueue::takeInput(MSG &out, bool remove, HWND filter, UINT first, UINT last)
{
    while (!input_.empty()) {
        InputEvent e = input_.front();
        std::optional<MSG> m;
        if (e.kind == InputEvent::Kind::Character) {
            HWND target = windows().focusWindow() ? windows().focusWindow() : windows().activeWindow();
            if (target) {
                MSG c{};
                c.hwnd = target;
                c.message = WM_CHAR;
                // The cast through uint8_t keeps characters above 127 from being sign-extended:
                // 0xE9 arrives as 0xE9.
                c.wParam = WPARAM(uint8_t(e.character));
                c.lParam = 1;
                c.time = now();
                c.pt = {cursor_.x, cursor_.y};
                m = c;
            }
        } else if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp) {
            m = keyMessage(e, false);
        } else {
            m = mouseMessage(e, false);
        }
        if (!m) {
            dropFirstInput(); // nobody to deliver it to
            if (e.kind == InputEvent::Kind::ButtonDown) mouseMessage(e, true);
            // The key went up (or down) all the same: GetKeyState says so.
            if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp) keyMessage(e, true);
            continue;
        }
        // Only the front event is considered. One that fails the filter holds back those behind
        // it, which keeps input in order.
        if (!matches(*m, filter, first, last)) return false;
        if (!remove) {
            out = *m;
            return true;
        }
        // The event is removed before the committing call, whose handlers may fetch messages
        // themselves and would otherwise meet it again. e is a copy, so it outlives the wipe.
        dropFirstInput();
        if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp)
            m = keyMessage(e, true);
        else if (e.kind != InputEvent::Kind::Character)
            m = mouseMessage(e, true);
        // A handler destroyed the target during the committing call; the event is used up and the
        // next one is tried.
        if (!m) continue;
        out = *m;
        return true;
    }
    return false;
}

bool MessageQueue::translate(const MSG &m)
{
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    const PendingCharacter &p = pendingCharacter_;
    // A key that types nothing has character 0 and is not translated.
    if (p.window != m.hwnd || p.message != m.message || p.key != m.wParam || !p.character) return false;
    MSG c = m;
    // A system key-down without Alt, as sent when no window has the focus, still types a plain
    // WM_CHAR.
    bool alt = (DWORD(m.lParam) >> 29) & 1;
    c.message = m.message == WM_SYSKEYDOWN && alt ? WM_SYSCHAR : WM_CHAR;
    c.wParam = WPARAM(uint8_t(p.character));
    c.lParam = m.lParam;
    // Clearing the record makes a second call for the same key-down return false.
    pendingCharacter_ = {};
    // Posted messages are fetched before hardware input, so the character comes ahead of any later
    // key.
    post(c);
    return true;
}

// --- Paint and timers ------------------------------------------------------

bool MessageQueue::takePaint(MSG &out, HWND filter, UINT first, UINT last)
{
    WindowManager &wm = windows();
    // Frames are drawn as soon as they are due, before any client painting.
    for (int guard = 0; guard < 64; ++guard) {
        HWND h = wm.windowNeedingPaint();
        if (!h) return false;
        Window *w = wm.get(h);
        if (w->nonClientDirty) {
            // The flag is cleared before sending, so a frame that the handler dirties again is
            // drawn again. The loop's limit of 64 rounds keeps such a handler from holding up the
            // fetch forever.
            w->nonClientDirty = false;
            wm.send(h, WM_NCPAINT, 1, 0);
            continue;
        }
        MSG m{};
        m.hwnd = h;
        m.message = WM_PAINT;
        m.time = now();
        m.pt = {cursor_.x, cursor_.y};
        if (!matches(m, filter, first, last)) return false;
        // Nothing is marked as painted here: WM_PAINT is made again on each fetch for as long as
        // windowNeedingPaint names the window.
        out = m;
        return true;
    }
    return false;
}

std::optional<uint32_t> MessageQueue::nextTimerDue() const
{
    std::optional<uint32_t> due;
    // The signed difference orders times correctly across the clock's wraparound: 0x10 counts as
    // 32 after 0xFFFFFFF0.
    for (const Timer &t : timers_)
        if (!due || int32_t(t.nextDue - *due) < 0) due = t.nextDue;
    return due;
}

bool MessageQueue::takeTimer(MSG &out, bool remove, HWND filter, UINT first, UINT last)
{
    const uint32_t t = now();
    for (Timer &timer : timers_) {
        if (int32_t(t - timer.nextDue) < 0) continue;
        MSG m{};
        m.hwnd = timer.window;
        m.message = WM_TIMER;
        m.wParam = WPARAM(timer.id);
        m.lParam = reinterpret_cast<LPARAM>(timer.proc);
        m.time = t;
        m.pt = {cursor_.x, cursor_.y};
        if (!matches(m, filter, first, last)) continue;
        if (remove) {
            // One message however many periods went by; the schedule keeps its phase.
            uint32_t periods = (t - timer.start) / timer.period + 1;
            // With start 1000, period 100 and t 1350, periods is 350 / 100 + 1 = 4, so the timer
            // is next due at 1400. A peek without removal leaves it due.
            timer.nextDue = timer.start + periods * timer.period;
        }
        out = m;
        return true;
    }
    return false;
}

UINT MessageQueue::setTimer(HWND window, UINT id, UINT period, TIMERPROC proc)
{
    if (context_.faults.shouldFail("SetTimer")) return 0;
    // takeTimer divides by the period, so it must not be 0.
    if (period == 0) period = 1;
    if (!window) {
        // Without a window the caller's id is ignored and the lowest free one is given: with 1 and
        // 3 in use, 2.
        id = 1;
        while (std::any_of(timers_.begin(), timers_.end(), [&](const Timer &t) { return !t.window && t.id == id; }))
            ++id;
    }
    // Setting a window's timer again replaces it and restarts its schedule from now.
    killTimer(window, id);
    uint32_t t = now();
    timers_.push_back(Timer{window, id, period, t, t + period, proc});
    return window ? (id ? id : 1) : id;
}

bool MessageQueue::killTimer(HWND window, UINT id)
{
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer &t) { return t.window == window && t.id == id; });
    if (it == timers_.end()) return false;
    // Ticks are made from this record when fetched, so erasing it also withdraws one that is
    // already due.
    timers_.erase(it);
    return true;
}

void MessageQueue::forgetWindow(HWND window)
{
    // A timer left behind would go on producing WM_TIMER for a window that is gone.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer &t) { return t.window == window; }),
                  timers_.end());
}

// --- Fetching --------------------------------------------------------------

bool MessageQueue::peek(MSG &out, HWND filter, UINT first, UINT last, bool remove)
{
    // New events are taken in on every call, even if a posted message is then returned. Activation
    // events among them run window procedures before the search begins.
    if (context_.backend) {
        std::vector<InputEvent> events;
        context_.backend->poll(events);
        takeEvents(events);
    }
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (!matches(*it, filter, first, last)) continue;
        out = *it;
        if (remove) {
            // The record moves to the end and is wiped there, so that no copy
            // of a typed character stays in the queue's storage.
            std::rotate(it, it + 1, posted_.end());
            wipeObject(posted_.back());
            posted_.pop_back();
            remember(out);
        }
        return true;
    }
    // An unfiltered fetch would have returned any posted message above, so WM_QUIT comes only once
    // posted_ is empty. It still goes ahead of input, painting and timers.
    if (quitPosted_ && !filter && first == 0 && last == 0) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = WPARAM(quitCode_);
        out.time = now();
        if (remove) quitPosted_ = false;
        return true;
    }
    // The order sets the priority: a timer message comes only when there is neither input nor
    // painting to deliver.
    if (takeInput(out, remove, filter, first, last) || takePaint(out, filter, first, last) ||
        takeTimer(out, remove, filter, first, last)) {
        if (remove) remember(out);
        return true;
    }
    return false;
}

void MessageQueue::idle()
{
    Backend *b = context_.backend.get();
    // Only a platform assembled without a display (a test fixture of one layer)
    // gets here with nothing to wait on: waiting would never end, so the
    // program stops with status 3, which the real program never gives.
    if (!b) {
        std::fputs("frima: the message queue has no display to wait on\n", stderr);
        std::exit(3);
    }
    reportStatsIfAsked(context_, timers_.size());
    if (newScreenSize_) {
        windows().resizeScreen(newScreenSize_->x, newScreenSize_->y);
        newScreenSize_.reset();
        // The cursor is clamped into the new size, without queuing a mouse move or telling the
        // backend.
        setCursor(cursor_, false);
        // The windows paint afresh before anything is shown or waited for.
        return;
    }
    windows().notifyBackend();
    // Changes are shown before the wait, so that the screen is up to date while the program sits
    // idle.
    if (!context_.screenChanged.empty()) {
        b->present(*context_.screen, context_.screenChanged, context_.screenChangedPixels);
        context_.screenChanged.clear();
        context_.screenChangedPixels = 0;
    }
    std::vector<InputEvent> events;
    // The next timer's due time is passed along as the limit of the wait; it is empty when no
    // timers are set.
    if (!b->wait(nextTimerDue(), events)) stopProgram(stopStatusOf(*b));
    takeEvents(events);
}

void MessageQueue::takeEvents(std::vector<InputEvent> &events)
{
    for (const InputEvent &e : events) pushInput(e);
    // The copies made by pushInput live on in input_ until dropFirstInput wipes them in turn.
    wipe(events); // typed text leaves no copy behind
}

bool MessageQueue::get(MSG &out, HWND filter, UINT first, UINT last)
{
    while (!peek(out, filter, first, last, true)) idle();
    // WM_QUIT is still handed out in the message, but ends the caller's loop with false.
    return out.message != WM_QUIT;
}

void MessageQueue::waitForInput()
{
    // The message found stays queued for the next fetch. The look can still draw frames and drop
    // input that has no receiver.
    MSG m;
    while (!peek(m, 0, 0, 0, false)) idle();
}

} // namespace platform
