/*
 * Plays a script against a virtual clock. Each wait either hands over one queued input or moves
 * elapsed_ to the next script event or timer, whichever is due first; runEvent turns an event into
 * queued input, a snapshot or a later scriptTime_. Input left in pending_ goes out before another
 * event runs or the clock moves. Failures are kept in flags that decide the exit status.
 */
#include "headless_backend.h"

#include <windows.h>

#include <cstdio>
#include <thread>

#include "core/secrets/wipe.h"
#include "gdi/bitmap.h"
#include "backend/png_writer.h"

namespace platform {

HeadlessBackend::HeadlessBackend(Settings settings) : settings_(std::move(settings)) {}

bool HeadlessBackend::open(BackendHost &host, std::string &)
{
    host_ = &host;
    // Null when the host is no ControlFinder; a click on a control then finds none.
    controls_ = dynamic_cast<ControlFinder *>(&host);
    return true;
}

// A failed write does not stop the run; it only makes finalStatus return 2.
void HeadlessBackend::snapshot(const std::string &file)
{
    std::string error;
    if (!writePng(file, host_->screen(), error)) {
        std::fprintf(stderr, "frima: snapshot %s: %s\n", file.c_str(), error.c_str());
        snapshotFailed_ = true;
    }
}

// Modifiers go down before the key and come up after it in reverse order; the character travels
// with the key-down alone. Shift+A queues Shift down, A down, A up, Shift up.
void HeadlessBackend::queueKey(const KeyChord &chord, char character)
{
    auto press = [&](int vk, bool down, char c = 0) {
        InputEvent e;
        e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.virtualKey = vk;
        e.character = c;
        pending_.push_back(e);
    };
    if (chord.control) press(VK_CONTROL, true);
    if (chord.alt) press(VK_MENU, true);
    if (chord.shift) press(VK_SHIFT, true);
    // A modifier named as the key is sent here only when no flag is set; otherwise the lines
    // around would press it twice.
    bool isModifier = chord.virtualKey == VK_SHIFT || chord.virtualKey == VK_CONTROL || chord.virtualKey == VK_MENU;
    if (!isModifier || (!chord.shift && !chord.control && !chord.alt)) {
        press(chord.virtualKey, true, character);
        press(chord.virtualKey, false);
    }
    if (chord.shift) press(VK_SHIFT, false);
    if (chord.alt) press(VK_MENU, false);
    if (chord.control) press(VK_CONTROL, false);
}

void HeadlessBackend::runEvent(const ScriptEvent &e)
{
    switch (e.kind) {
    case ScriptEvent::Kind::Wait:
        // Counts from the previous due time, not from elapsed_: waits of 100 and 50 put the next
        // event at 150.
        scriptTime_ += e.waitMs;
        break;
    case ScriptEvent::Kind::Move:
        pending_.push_back(InputEvent{InputEvent::Kind::MouseMove, Point{e.x, e.y}});
        break;
    case ScriptEvent::Kind::Click:
    case ScriptEvent::Kind::ClickControl: {
        Point p{e.x, e.y};
        if (e.kind == ScriptEvent::Kind::ClickControl) {
            Rect r = controls_ ? controls_->controlRect(e.controlId) : Rect{};
            // An empty rectangle means the control was not found, which is an error unless the
            // event is marked ifPresent.
            if (r.empty()) {
                if (e.ifPresent) break;
                std::fprintf(stderr, "frima: script line %d: no control #%d in the active window\n", e.line,
                             e.controlId);
                scriptFailed_ = true;
                break;
            }
            // An offset counts from the control's top left corner; without one the click lands in
            // the centre, so edges 10 and 50 give 30.
            p = e.hasOffset ? Point{r.left + e.x, r.top + e.y} : Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        }
        InputEvent down{InputEvent::Kind::ButtonDown, p};
        down.button = e.button;
        InputEvent up{InputEvent::Kind::ButtonUp, p};
        up.button = e.button;
        pending_.push_back(down);
        pending_.push_back(up);
        break;
    }
    case ScriptEvent::Kind::Key: {
        char c = characterForKey(e.key.virtualKey, e.key.shift);
        // Control turns a letter into its control character, 'c' (0x63) into 3; with any other key
        // it types nothing.
        if (e.key.control && c) c = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? char(c & 0x1F) : 0;
        queueKey(e.key, c);
        break;
    }
    case ScriptEvent::Kind::Type:
        for (unsigned char ch : e.text) {
            KeyChord chord = chordForCharacter(ch);
            if (chord.virtualKey) {
                queueKey(chord, char(ch));
            } else {
                // No key chord types this character, so it goes out alone, without key-down or
                // key-up.
                InputEvent c;
                c.kind = InputEvent::Kind::Character;
                c.character = char(ch);
                pending_.push_back(c);
            }
        }
        break;
    case ScriptEvent::Kind::Snapshot:
        snapshot(e.text);
        break;
    case ScriptEvent::Kind::Deactivate:
    case ScriptEvent::Kind::Activate: {
        InputEvent a;
        a.kind = e.kind == ScriptEvent::Kind::Deactivate ? InputEvent::Kind::Deactivate : InputEvent::Kind::Activate;
        pending_.push_back(a);
        break;
    }
    case ScriptEvent::Kind::Resize:
        // Changed before the event is queued, so screenWidth and screenHeight already give the new
        // size when the program handles it.
        settings_.width = e.x;
        settings_.height = e.y;
        pending_.push_back(InputEvent{InputEvent::Kind::ScreenSize, Point{e.x, e.y}});
        break;
    }
}

// Sleeps until the virtual time `until` is due in real time.
void HeadlessBackend::keepRealTime(uint32_t until)
{
    const auto now = std::chrono::steady_clock::now();
    // The first call fixes a starting point and later sleeps are measured from it, so handling
    // time does not add up. Started at 500, a wait until 800 ends 300 ms after that point.
    if (!realTimeFrom_) {
        realTimeFrom_ = now;
        realTimeElapsed_ = elapsed_;
    }
    std::this_thread::sleep_until(*realTimeFrom_ + std::chrono::milliseconds(until - realTimeElapsed_));
}

bool HeadlessBackend::wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out)
{
    // Input of a script event goes to the program one piece at a time, each
    // handled before the next, as a person's key presses would be.
    auto handOver = [&] {
        if (pending_.empty()) return false;
        out.push_back(pending_.front());
        wipeObject(pending_.front()); // typed text leaves no copy behind
        pending_.pop_front();
        return true;
    };
    if (handOver()) return true;
    const std::optional<uint32_t> limit = settings_.forMs;
    for (;;) {
        bool haveEvent = nextEvent_ < settings_.script.size();
        std::optional<uint32_t> eventAt;
        if (haveEvent) eventAt = scriptTime_;
        std::optional<uint32_t> timerAt;
        // Takes the clock's start value off to get run time: with a clock of 1000, deadline 1250
        // is due at 250.
        if (deadline) timerAt = *deadline - settings_.clock; // deadlines are on the GetTickCount clock
        std::optional<uint32_t> next;
        if (eventAt && timerAt)
            next = std::min(*eventAt, *timerAt);
        else
            next = eventAt ? eventAt : timerAt;
        // Neither script nor timer is left. A run with a limit jumps to its end; one without would
        // wait forever, so it stops.
        if (!next) {
            if (limit)
                elapsed_ = *limit;
            else
                std::fprintf(stderr, "frima: headless run has nothing left to wait for; stopping\n");
            return false;
        }
        // Something overdue is due now, as the clock never runs backwards: at 300, a timer for 250
        // gives -50 and runs at 300.
        if (int32_t(*next - elapsed_) < 0) next = elapsed_;
        // Something due exactly at the limit still runs.
        if (limit && *next > *limit) {
            elapsed_ = *limit;
            return false;
        }
        if (!limit && !haveEvent) keepRealTime(*next);
        elapsed_ = *next;
        // When both are due at the same time, the script event goes before the timer.
        if (eventAt && *eventAt <= elapsed_ && (!timerAt || *eventAt <= *timerAt)) {
            // A reference, so that the wipe below reaches the script's own text and not a copy.
            ScriptEvent &event = settings_.script[nextEvent_++];
            runEvent(event);
            if (event.kind == ScriptEvent::Kind::Type) wipe(event.text); // it may have been a password
            if (scriptFailed_) return false;
            if (handOver()) return true;
            continue; // a wait or a snapshot: on to what comes next
        }
        return true; // a timer is due
    }
}

void HeadlessBackend::finish(int)
{
    if (!settings_.snapshotFile.empty()) snapshot(settings_.snapshotFile);
}

} // namespace platform
