#pragma once
// Makes this process's writes past `bytes` fail, for one scope: the limit
// binds root too, and with SIGXFSZ ignored the write returns an error
// instead of ending the process.

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace zvk_testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ok_ = sigaction(SIGXFSZ, &ignore, &old_action_) == 0 && getrlimit(RLIMIT_FSIZE, &old_limit_) == 0;
        rlimit limit = old_limit_;
        limit.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        sigaction(SIGXFSZ, &old_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return ok_; }

private:
    struct sigaction old_action_ {};
    rlimit old_limit_{};
    bool ok_ = false;
};

}  // namespace zvk_testing
