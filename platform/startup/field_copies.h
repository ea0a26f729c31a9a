// The saver's copies on the monitors besides the primary one: each one this
// program again, in the display mode, told this run's settings and where its
// field is.  A window's copy that ends is started again, at most twice a
// second; the copies never outlive the saver, and end with this object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/field_supervisor.h"
#include "core/options.h"

namespace platform {

class FieldCopies : public FieldSupervisor {
public:
    explicit FieldCopies(const Options &);
    ~FieldCopies() override;
    FieldCopies(const FieldCopies &) = delete;
    FieldCopies &operator=(const FieldCopies &) = delete;

    Field startField(const FieldRequest &, uint32_t now) override;
    void endField(Field) override;
    void awaitEndedFields() override;
    int superviseFields(uint32_t now) override;
    std::vector<int> readyDescriptors() const override;
    std::optional<Field> takeReady(int descriptor) override;
    void fieldShows() override;

private:
    struct Copy {
        Field field;
        FieldRequest request;
        pid_t pid = -1;
        uint32_t started = 0; // when the copy was last started
        int ready = -1;       // output fields: read end of the copy's pipe, -1 once heard
    };
    void start(Copy &, uint32_t now);

    std::vector<std::string> common_; // what every copy is told, before its field
    std::vector<Copy> copies_;
    std::vector<pid_t> ending_; // copies told to end, not yet reaped
    Field nextField_ = 1;
    uint32_t starts_ = 0; // window copies started so far: each gets a clock of its own
    uint32_t lastCheck_ = 0;
};

} // namespace platform
