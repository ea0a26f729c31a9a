// The headless driver: no display, a virtual clock that jumps straight to the
// next due timer or scripted event whenever the program waits, scripted input
// and PNG snapshots.  Runs are the same on every machine.  A run without an
// end (no --for) keeps real time once its script is done.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "backend/script.h"
#include "core/backend.h"
#include "core/control_finder.h"
#include "core/run_results.h"

namespace platform {

class HeadlessBackend : public Backend, public RunResults {
public:
    struct Settings {
        int width = 640;
        int height = 480;
        uint32_t clock = 0;
        std::optional<uint32_t> forMs;
        std::vector<ScriptEvent> script;
        std::string snapshotFile;
    };
    explicit HeadlessBackend(Settings settings);

    bool open(BackendHost &host, std::string &error) override;
    int screenWidth() const override { return settings_.width; }
    int screenHeight() const override { return settings_.height; }
    uint32_t now() override { return settings_.clock + elapsed_; }
    void poll(std::vector<InputEvent> &) override {}
    bool wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out) override;
    bool wantsChangedPixels() const override { return false; }
    void present(const Bitmap &, const Region &, long) override {}
    void finish(int exitCode) override;
    int finalStatus(int exitCode) const override { return snapshotFailed_ ? 2 : exitCode; }
    int stopStatus() const override { return scriptFailed_ ? 2 : 124; }

private:
    // Runs a script event; the input it makes waits in pending_.
    void runEvent(const ScriptEvent &);
    void snapshot(const std::string &file);
    void queueKey(const KeyChord &, char character);
    void keepRealTime(uint32_t until);

    Settings settings_;
    BackendHost *host_ = nullptr;
    ControlFinder *controls_ = nullptr; // the host's, for clicks on a control
    uint32_t elapsed_ = 0;          // virtual ms since the start
    uint32_t scriptTime_ = 0;       // when the next script event is due
    std::size_t nextEvent_ = 0;
    std::deque<InputEvent> pending_; // input of one event, handed over one piece per wait
    // Real time from when a run without an end has no script left: the
    // moment, and the virtual time then.
    std::optional<std::chrono::steady_clock::time_point> realTimeFrom_;
    uint32_t realTimeElapsed_ = 0;
    bool snapshotFailed_ = false;
    bool scriptFailed_ = false; // a script line could not be carried out: the run stops
};

} // namespace platform
