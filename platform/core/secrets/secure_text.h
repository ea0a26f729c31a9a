// Text that may be a password (an edit control's), so no copy of it is left
// behind: it lives in pages of its own, locked out of swap and left out
// of core dumps, and storage that is given up (on growth, on shrinking, on
// replacement, at the end) is overwritten with zeros first.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

class SecureText {
public:
    SecureText() = default;
    ~SecureText();
    SecureText(const SecureText &) = delete;
    SecureText &operator=(const SecureText &) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return data_[i]; }
    std::string_view view() const { return {data_, size_}; }

    void assign(std::string_view);
    void insert(std::size_t at, std::string_view);
    void erase(std::size_t at, std::size_t count);
    void clear();

private:
    void reserve(std::size_t capacity);

    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace platform
