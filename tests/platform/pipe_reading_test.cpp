/*
 * Checks readable_soon on real pipes in four states: silent, holding a byte, closed by the writer,
 * and written to during the wait. Each case has its own Pipe, which closes its ends when its block
 * is left.
 */
#include "tamsu/platform/pipe_reading.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tamsu::platform {
namespace {

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    int read_end() const { return ends[0]; }
    void write(char const* text) const { ASSERT_GT(::write(ends[1], text, 1), 0); }
    void close_write_end() {
        ::close(ends[1]);
        // Marks the end as closed, so the destructor does not close the same number a second time.
        ends[1] = -1;
    }
};

TEST(PipeReading, readable_soon_tells_a_waiting_reply_or_end_from_silence) {
    using std::chrono::microseconds;
    {
        Pipe silent;
        EXPECT_FALSE(readable_soon(silent.read_end(), microseconds(200)));
    }
    {
        Pipe answered;
        answered.write("x");
        EXPECT_TRUE(readable_soon(answered.read_end(), microseconds(0))) << "what came already is seen";
    }
    {
        Pipe ended;
        ended.close_write_end();
        EXPECT_TRUE(readable_soon(ended.read_end(), microseconds(0))) << "an end is something to read";
    }
    {
        Pipe later;
        std::thread writer([&later] { later.write("x"); });
        // The minute is only an upper bound; the call returns once the byte is there.
        EXPECT_TRUE(readable_soon(later.read_end(), std::chrono::seconds(60)))
            << "what comes while it looks is seen";
        // The thread uses the pipe by reference, so it must finish before the pipe is destroyed.
        writer.join();
    }
}

} // namespace
} // namespace tamsu::platform
