#pragma once

#include <csignal>
#include <sys/resource.h>

namespace tamsu::testing {

// Makes every write of this process fail past `bytes` with "File too large", as a full disk
// would, until the guard ends.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit const limited{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_old_handler);
    }

  private:
    rlimit m_old{};
    void (*m_old_handler)(int) = nullptr;
};

} // namespace tamsu::testing
