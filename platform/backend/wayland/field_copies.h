// Saver mode on the outputs besides the first: a copy of the program for
// each, drawing a field of its own on a layer surface of its own above this
// program's black one, that lets all input through to it (so that input on
// any output reaches the saver, and only the saver holds the lock).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::wayland {

class FieldCopies {
public:
    // copyOptions go to every copy, before its own --wayland-field.
    explicit FieldCopies(std::vector<std::string> copyOptions) : copyOptions_(std::move(copyOptions)) {}
    ~FieldCopies();
    FieldCopies(const FieldCopies &) = delete;
    FieldCopies &operator=(const FieldCopies &) = delete;

    // A copy for the output of this registry name.
    void start(uint32_t output);
    // Ends the output's copy (it went away).
    void stop(uint32_t output);
    // Each copy says once when its field shows: the pipes to watch, and the
    // output whose copy spoke on one (nothing when it only closed).
    std::vector<int> readyPipes() const;
    std::optional<uint32_t> takeReady(int pipe);

    // In a copy: tells the saver that the field shows.
    static void tellReady();

private:
    struct Copy {
        uint32_t output;
        pid_t pid;
        int ready = -1; // read end of the copy's pipe, -1 once heard
    };
    void end(std::vector<Copy> copies);

    std::vector<std::string> copyOptions_;
    std::vector<Copy> copies_;
};

} // namespace platform::wayland
