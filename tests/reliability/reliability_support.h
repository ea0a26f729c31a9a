// Shared by the reliability tests: sizes from the environment, the stored
// form of a made-up password, a small pool for parallel runs, and the
// signs of a crash in a run's status and stderr.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "frima_run.h"
#include "password/password.h"

namespace reliability {

// A positive number from the environment, else the fallback.
inline long envNumber(const char *name, long fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text) return fallback;
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return *end || n <= 0 ? fallback : n;
}

// The program's own encoder, so the fixtures hold what the program stores.
inline std::string storedForm(const std::string &password)
{
    std::vector<char> buffer(password.begin(), password.end());
    buffer.push_back('\0');
    EncodePassword(buffer.data());
    return std::string(buffer.data());
}

// Runs job(0) .. job(count - 1) on up to workers threads.
template <typename Job> void parallelFor(int count, int workers, Job job)
{
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    const int n = std::max(1, std::min(count, workers));
    for (int w = 0; w < n; ++w)
        pool.emplace_back([&] {
            for (int i; (i = next++) < count;) job(i);
        });
    for (std::thread &t : pool) t.join();
}

inline int workers()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 4;
}

// What the sanitizers and the C++ runtime write when something went wrong.
inline bool reportsFault(const std::string &err)
{
    for (const char *sign : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "terminate called", "Assertion"})
        if (err.find(sign) != std::string::npos) return true;
    return false;
}

} // namespace reliability
