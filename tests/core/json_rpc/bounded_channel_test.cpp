#include "core/json_rpc/bounded_channel.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using Channel = BoundedChannel<int>;

TEST(BoundedChannel, a_full_channel_holds_its_sender_back_until_one_is_taken) {
    auto [sender, receiver] = Channel::make(32);
    std::atomic<int> sent = 0;
    std::thread producer([&, sender = std::move(sender)]() mutable {
        for (int value = 0; value < 33; ++value) {
            if (!sender.send(value))
                return;
            ++sent;
        }
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sent.load(), 32);
    EXPECT_EQ(std::get<int>(receiver.receive()), 0);
    producer.join();
    EXPECT_EQ(sent.load(), 33);
    for (int value = 1; value < 33; ++value)
        EXPECT_EQ(std::get<int>(receiver.receive()), value);
    // The producer's sender has gone with its thread.
    EXPECT_TRUE(std::holds_alternative<Channel::Disconnected>(receiver.receive()));
}

TEST(BoundedChannel, a_channel_full_in_bytes_holds_its_sender_back_and_a_large_value_passes_alone) {
    auto [sender, receiver] = Channel::make(32, 100);
    ASSERT_TRUE(sender.send(1, 60));
    std::atomic<int> sent = 0;
    std::thread producer([&, sender = std::move(sender)]() mutable {
        for (int value = 2; value <= 3; ++value) {
            // The last one alone is larger than the room.
            if (!sender.send(value, value == 2 ? 60 : 500))
                return;
            ++sent;
        }
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sent.load(), 0);
    EXPECT_EQ(std::get<int>(receiver.receive()), 1);
    EXPECT_EQ(std::get<int>(receiver.receive()), 2);
    EXPECT_EQ(std::get<int>(receiver.receive()), 3);
    producer.join();
    EXPECT_EQ(sent.load(), 2);
}

TEST(BoundedChannel, each_side_learns_when_the_other_has_gone) {
    auto [sender, receiver] = Channel::make(1);
    auto const started = std::chrono::steady_clock::now();
    EXPECT_TRUE(std::holds_alternative<Channel::TimedOut>(receiver.receive_until(started + 100ms)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);

    ASSERT_TRUE(sender.send(1));
    std::thread blocked([&] { EXPECT_FALSE(sender.send(2)); });
    std::this_thread::sleep_for(100ms);
    { auto gone = std::move(receiver); }
    blocked.join();
    EXPECT_FALSE(sender.send(3));
}

} // namespace
} // namespace tamsu
