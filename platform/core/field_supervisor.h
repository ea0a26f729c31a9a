// What a display driver asks of the run for the monitors besides the primary
// one: a copy of the program to draw each one's field.  The driver keeps the
// field's window or surface and says where the copy is to draw; the run
// decides what else the copy is told, starts it, starts it again when it
// ends and ends it.  A display driver never supervises processes itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FieldRequest {
    enum class Kind {
        // Draws into a window the driver made and keeps; the copy is started
        // again when it ends, and its field is seeded apart from the others.
        window,
        // Makes a surface of its own on an output, and says once when it shows.
        output,
    };
    Kind kind = Kind::window;
    // What the copy needs to find its field, in the driver's terms
    // ("-window-id W -display D", "--wayland-field N").
    std::vector<std::string> arguments;
};

class FieldSupervisor {
public:
    using Field = int;
    virtual ~FieldSupervisor() = default;

    // Starts a copy for the field; now is the saver's tick count.
    virtual Field startField(const FieldRequest &, uint32_t now) = 0;
    // Tells the field's copy to end; it is reaped later.
    virtual void endField(Field) = 0;
    // Waits a little for the copies told to end, then kills those left.
    virtual void awaitEndedFields() = 0;
    // Reaps the copies that ended and starts again those that must run;
    // ms until it wants to be called again (-1: not until a field starts).
    virtual int superviseFields(uint32_t now) = 0;

    // Output fields say once when they show: the descriptors to watch, and
    // the field whose copy spoke on one (nothing when it only closed).
    virtual std::vector<int> readyDescriptors() const = 0;
    virtual std::optional<Field> takeReady(int descriptor) = 0;
    // In a copy: tells the saver that this copy's field shows.
    virtual void fieldShows() = 0;
};

} // namespace platform
