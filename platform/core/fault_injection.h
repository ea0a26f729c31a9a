// Test support: makes chosen platform calls fail, to exercise the program's
// failure paths ("--fail NAME" or "--fail NAME@N" on the command line).
#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// The platform calls that can be made to fail, in the order --help lists them.
inline constexpr std::string_view faultNames[] = {
    "CreateBitmap",
    "CreateCompatibleBitmap",
    "CreateCompatibleDC",
    "CreatePen",
    "CreateSolidBrush",
    "CreateWindowEx",
    "DialogBox",
    "LoadBitmap",
    "LoadIcon",
    "LoadString",
    "MakeProcInstance",
    "ProfileAlloc",
    "ProfileRename",
    "RegisterClass",
    "RegisterWindowMessage",
    "SetTimer",
    "WinHelp",
};

inline bool isFaultName(std::string_view name)
{
    return std::find(std::begin(faultNames), std::end(faultNames), name) != std::end(faultNames);
}

class FaultInjector {
public:
    // Every call of name fails when nth is 0, else only its nth call (from 1).
    void add(const std::string &name, int nth) { rules_[name] = nth; }
    // Counts one call of name; true when this call must fail.
    bool shouldFail(const std::string &name)
    {
        auto it = rules_.find(name);
        if (it == rules_.end()) return false;
        int call = ++calls_[name];
        return it->second == 0 || it->second == call;
    }

private:
    std::map<std::string, int> rules_;
    std::map<std::string, int> calls_;
};

} // namespace platform
