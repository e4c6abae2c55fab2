/*
 * Runs both router readers on real pipes and checks the events they send for given bytes.
 * events_of starts a reader on a thread, writes the bytes, closes the write end and turns what
 * arrives into short texts until no event comes. The last test drops the receiver first, so the
 * reader has to stop without an end of input.
 */
#include "core/literature_mcp_proxy/router_events.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

using namespace std::chrono_literals;

std::pair<UniqueFd, UniqueFd> make_pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

using Reader = void (*)(UniqueFd, RouterChannel::Sender);

// The events a reader makes of `bytes`, as "kind:payload" texts.
std::vector<std::string> events_of(Reader reader, std::string const& bytes) {
    auto [read_end, write_end] = make_pipe();
    auto [sender, receiver] = RouterChannel::make(router_channel_capacity);
    std::thread thread(reader, std::move(read_end), std::move(sender));
    EXPECT_EQ(::write(write_end.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Closing the write end gives the reader its end of input; left open, the loop below would sit
    // out its 60 seconds.
    write_end.reset();
    std::vector<std::string> events;
    for (;;) {
        auto received = receiver.receive_until(std::chrono::steady_clock::now() + 60s);
        if (!std::holds_alternative<RouterEvent>(received))
            break;
        RouterEvent const& event = std::get<RouterEvent>(received);
        switch (event.kind) {
        case RouterEvent::Kind::ClientMessage:
        case RouterEvent::Kind::ConnectorMessage:
            events.push_back("message:" + to_compact_json(event.message));
            break;
        case RouterEvent::Kind::ClientError:
        case RouterEvent::Kind::ConnectorError:
            // Keeps the text up to its first colon, so the detail after it is not compared.
            // Without a colon npos + 1 wraps to 0 and nothing is kept.
            events.push_back("error:" + event.text.substr(0, event.text.find(':') + 1));
            break;
        case RouterEvent::Kind::ClientClosed:
        case RouterEvent::Kind::ConnectorClosed:
            events.push_back("closed");
            break;
        }
    }
    thread.join();
    return events;
}

TEST(RouterReaders, the_client_reader_reports_every_line_that_is_not_blank) {
    // Covers blank lines, padding and extra carriage returns around a value, two values on one
    // line, bytes that are not UTF-8, and a last line without a newline.
    std::string const input = "\r\n \t \n  {\"a\":1}  \r\r\n{} {}\n\xFF\xFE\n[1]\n{\"last\":true}";
    std::vector<std::string> const expected = {
        "message:{\"a\":1}", "error:invalid MCP request JSON:", "error:could not read MCP request:",
        "message:[1]",       "message:{\"last\":true}",         "closed",
    };
    EXPECT_EQ(events_of(read_client_requests, input), expected);
}

TEST(RouterReaders, the_connector_reader_drops_what_is_not_json) {
    // Plain text leaves no event here, but bytes that are not UTF-8 still give an error, and a
    // bare number is a message.
    std::string const input = "starting up\n\n{\"id\":1}\nnot json {}\n\xFF\n2\n";
    std::vector<std::string> const expected = {
        "message:{\"id\":1}",
        "error:could not read MCP connector:",
        "message:2",
        "closed",
    };
    EXPECT_EQ(events_of(read_connector_output, input), expected);
}

TEST(RouterReaders, a_reader_ends_at_its_next_send_once_the_loop_has_gone) {
    auto [read_end, write_end] = make_pipe();
    auto [sender, receiver] = RouterChannel::make(router_channel_capacity);
    std::thread thread(read_connector_output, std::move(read_end), std::move(sender));
    { auto gone = std::move(receiver); }
    ASSERT_EQ(::write(write_end.get(), "{}\n", 3), 3);
    // The reader returns without the end of its input: the write end is still open here.
    thread.join();
}

} // namespace
} // namespace tamsu
