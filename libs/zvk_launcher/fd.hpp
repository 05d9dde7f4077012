/*
 * Moving a descriptor leaves -1 behind, the mark of an empty holder, so that one holder closes it
 * once.
 */
#pragma once
// An owned file descriptor, closed when it goes away.

#include <unistd.h>

#include <utility>

namespace zvk_launcher {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Ends the ownership without closing: the caller must close what it gets, or gets -1 if
    // nothing was held.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

}  // namespace zvk_launcher
