// Wiping secrets (typed passwords, the stored password form, text that may
// hold either): memory overwritten with zeros in a way the compiler may not
// leave out.  What can be emptied is emptied too, so that a wiped value reads
// as nothing rather than as zeros.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

// Overwrites bytes with zeros.
void wipe(void *memory, std::size_t bytes);

// One plain object (a message, an input event) in place.
template <class T> void wipeObject(T &object)
{
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
    wipe(&object, sizeof object);
}

// A buffer of fixed size, all of it.
template <class T, std::size_t N> void wipe(T (&array)[N])
{
    static_assert(std::is_trivially_copyable_v<T>);
    wipe(array, sizeof array);
}

// The whole storage of text (its capacity, not only its length, since a
// shorter text leaves the end of a longer one behind), then empties it.
void wipe(std::string &text);
void wipe(std::optional<std::string> &text);

// Every item, then empties the vector.
template <class T> void wipe(std::vector<T> &items)
{
    static_assert(std::is_trivially_copyable_v<T>);
    wipe(items.data(), items.size() * sizeof(T));
    items.clear();
}

// Wipes a buffer, a text or a vector when the scope ends, however it ends:
//     char text[8];
//     const WipeOnExit wipeText(text);
// Declared after what it wipes, so that it runs before that goes.
template <class Secret> class WipeOnExit {
public:
    explicit WipeOnExit(Secret &secret) : secret_(secret) {}
    ~WipeOnExit() { wipe(secret_); }
    WipeOnExit(const WipeOnExit &) = delete;
    WipeOnExit &operator=(const WipeOnExit &) = delete;

private:
    Secret &secret_;
};

} // namespace platform
