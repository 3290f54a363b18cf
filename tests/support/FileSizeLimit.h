#pragma once
#include <csignal>
#include <sys/resource.h>

// Makes every write beyond Bytes fail with EFBIG while it lives. Tests run as
// root, where permissions stop no write, so this is how they make a write
// fail half-way.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit Limited = FOld;
        Limited.rlim_cur = Bytes;
        FActive = setrlimit(RLIMIT_FSIZE, &Limited) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    struct rlimit FOld {};
    void (*FOldHandler)(int) = nullptr;
    bool FActive = false;
};
