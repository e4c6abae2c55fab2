#include "core/support/json.h"
#include "core/workspace/locations.h"
#include "tests/support/command_harness.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tamsu {
namespace {

using testing::CommandHarness;
using testing::write_text;

// A bare HTTP client: sends the bytes as given and reads the answer until the server closes.
std::string http_exchange(std::uint16_t port, std::string_view request) {
    int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    // Half-closing tells the server that nothing more comes, as a client that hangs up does.
    ::shutdown(socket, SHUT_WR);
    std::string answer;
    char buffer[4096];
    while (true) {
        ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(socket);
    return answer;
}

struct Address {
    std::uint16_t port = 0;
    std::string token;
    std::string code;
    std::string path;
};

Address split_address(std::string const& url) {
    std::string const prefix = "http://127.0.0.1:";
    EXPECT_TRUE(url.starts_with(prefix)) << url;
    std::string_view rest = std::string_view(url).substr(prefix.size());
    Address address;
    std::size_t const slash = rest.find('/');
    address.port = static_cast<std::uint16_t>(std::stoi(std::string(rest.substr(0, slash))));
    rest.remove_prefix(slash + 1);
    address.token = std::string(rest.substr(0, rest.find('/')));
    rest.remove_prefix(address.token.size() + 1);
    address.code = std::string(rest.substr(0, rest.find('/')));
    rest.remove_prefix(address.code.size() + 1);
    address.path = std::string(rest);
    return address;
}

std::string answer_text(Result<Json> const& answer) {
    return answer ? answer->is_string() ? answer->get<std::string>() : to_compact_json(*answer)
                  : answer.error().text();
}

std::string thousand_bytes() {
    std::string bytes;
    for (int index = 0; index < 1000; ++index)
        bytes += static_cast<char>('a' + index % 26);
    return bytes;
}

class PreviewServer : public ::testing::Test {
  protected:
    void SetUp() override {
        workspace = MUST(active_workspace_dir(*env_state(harness.app())));
        write_text(workspace / "a.txt", thousand_bytes());
        auto const url = answer_text(harness.call("preview_url", {{"path", "a.txt"}}));
        address = split_address(url);
    }

    std::string get(std::string const& target, std::string const& headers = "", std::string method = "GET") {
        return http_exchange(address.port,
                             method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }

    std::string token_path(std::string const& rest) const { return "/" + address.token + "/" + rest; }

    CommandHarness harness;
    std::filesystem::path workspace;
    Address address;
};

std::string body_of(std::string const& answer) {
    return answer.substr(answer.find("\r\n\r\n") + 4);
}

TEST_F(PreviewServer, serves_the_whole_file_and_a_head_without_body) {
    EXPECT_EQ(address.code, "w");
    EXPECT_EQ(address.path, "a.txt");
    EXPECT_THAT(address.token, ::testing::MatchesRegex("[0-9a-f]{32}"));
    std::string const expected_head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n"
        "Accept-Ranges: bytes\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: close\r\n\r\n";
    EXPECT_EQ(get(token_path("w/a.txt")), expected_head + thousand_bytes());
    EXPECT_EQ(get(token_path("w/a.txt"), "", "HEAD"), expected_head);
}

TEST_F(PreviewServer, answers_one_byte_range_or_416) {
    std::string const bytes = thousand_bytes();
    struct Case {
        std::string header;
        std::string status;
        std::string content_range;
        std::string body;
    };
    std::vector<Case> const cases = {
        {"Range: bytes=0-99", "206 Partial Content", "bytes 0-99/1000", bytes.substr(0, 100)},
        {"Range: bytes=990-", "206 Partial Content", "bytes 990-999/1000", bytes.substr(990)},
        {"Range: bytes=-100", "206 Partial Content", "bytes 900-999/1000", bytes.substr(900)},
        {"Range: bytes=-5000", "206 Partial Content", "bytes 0-999/1000", bytes},
        {"Range: bytes=500-2000", "206 Partial Content", "bytes 500-999/1000", bytes.substr(500)},
        {"range:bytes= 0 - 4", "206 Partial Content", "bytes 0-4/1000", bytes.substr(0, 5)},
        {"Range: bytes=1000-", "416 Range Not Satisfiable", "bytes */1000", ""},
        {"Range: bytes=-0", "416 Range Not Satisfiable", "bytes */1000", ""},
        {"Range: bytes=5-3", "416 Range Not Satisfiable", "bytes */1000", ""},
        {"Range: bytes=0-1,5-6", "200 OK", "", bytes},
        {"Range: bytes=abc", "200 OK", "", bytes},
        {"Range: bytes=-", "200 OK", "", bytes},
        {"Range: bytes=1-2-3", "200 OK", "", bytes},
        {"Range: Bytes=0-5", "200 OK", "", bytes},
        {"Range: items=0-5", "200 OK", "", bytes},
        {"Range : bytes=0-5", "200 OK", "", bytes},
    };
    for (Case const& item : cases) {
        std::string const answer = get(token_path("w/a.txt"), item.header + "\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + item.status + "\r\n")) << item.header << "\n" << answer;
        if (!item.content_range.empty()) {
            EXPECT_THAT(answer, ::testing::HasSubstr("Content-Range: " + item.content_range + "\r\n"))
                << item.header;
        }
        EXPECT_EQ(body_of(answer), item.body) << item.header;
    }
    EXPECT_EQ(get(token_path("w/a.txt"), "Range: bytes=1000-\r\n"),
              "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\nContent-Length: 0\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(get(token_path("w/a.txt"), "Range: bytes=0-99\r\n", "HEAD"),
              "HTTP/1.1 206 Partial Content\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n"
              "Content-Range: bytes 0-99/1000\r\nAccept-Ranges: bytes\r\nX-Content-Type-Options: nosniff\r\n"
              "Connection: close\r\n\r\n");
}

TEST_F(PreviewServer, an_empty_file_has_no_satisfiable_range) {
    write_text(workspace / "empty.bin", "");
    EXPECT_THAT(get(token_path("w/empty.bin")), ::testing::HasSubstr("Content-Length: 0\r\n"));
    EXPECT_THAT(get(token_path("w/empty.bin"), "Range: bytes=0-\r\n"),
                ::testing::StartsWith("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */0\r\n"));
}

TEST_F(PreviewServer, refuses_wrong_methods_tokens_roots_and_escapes) {
    std::filesystem::create_directories(workspace / "folder");
    write_text(workspace.parent_path() / "outside.txt", "secret");
    std::filesystem::create_symlink(workspace.parent_path() / "outside.txt", workspace / "link.txt");
    struct Case {
        std::string method;
        std::string target;
        std::string status;
    };
    std::string const token = address.token;
    std::vector<Case> const cases = {
        {"POST", token_path("w/a.txt"), "405 Method Not Allowed"},
        {"get", token_path("w/a.txt"), "405 Method Not Allowed"},
        {"OPTIONS", "/wrong/w/a.txt", "405 Method Not Allowed"},
        {"GET", "/", "403 Forbidden"},
        {"GET", "/" + token, "403 Forbidden"},
        {"GET", "/wrong/w/a.txt", "403 Forbidden"},
        {"GET", "/" + token.substr(1) + "/w/a.txt", "403 Forbidden"},
        {"GET", token_path(""), "404 Not Found"},
        {"GET", token_path("w"), "404 Not Found"},
        {"GET", token_path("w/"), "404 Not Found"},
        {"GET", token_path("x/a.txt"), "404 Not Found"},
        {"GET", token_path("d-000000000000000000000000/a.txt"), "404 Not Found"},
        {"GET", token_path("w/folder"), "404 Not Found"},
        {"GET", token_path("w/missing.txt"), "404 Not Found"},
        {"GET", token_path("w/../outside.txt"), "404 Not Found"},
        {"GET", token_path("w/%2E%2E/outside.txt"), "404 Not Found"},
        {"GET", token_path("w/link.txt"), "404 Not Found"},
    };
    for (Case const& item : cases) {
        std::string const answer = get(item.target, "", item.method);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + item.status + "\r\n"))
            << item.method << " " << item.target;
        EXPECT_THAT(answer, ::testing::Not(::testing::HasSubstr("secret")));
    }
    EXPECT_EQ(get("/wrong/w/a.txt", "", "HEAD"),
              "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
              "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(body_of(get("/x", "", "POST")), "method not allowed");
}

TEST_F(PreviewServer, decodes_the_target_before_it_looks) {
    write_text(workspace / "a b.txt", "space");
    write_text(workspace / "a+b.txt", "plus");
    write_text(workspace / "sub" / "c.txt", "nested");
    write_text(workspace / "100%", "percent");
    write_text(workspace / "Upper.PNG", "png");
    write_text(workspace / "data.unknownext", "x");
    struct Case {
        std::string rest;
        std::string body;
    };
    for (Case const& item : std::vector<Case>{{"w/a.txt?download=1", thousand_bytes()},
                                              {"w/a+b.txt", "space"},
                                              {"w/a%2Bb.txt", "plus"},
                                              {"w/sub%2Fc.txt", "nested"},
                                              {"w/100%", "percent"}})
        EXPECT_EQ(body_of(get(token_path(item.rest))), item.body) << item.rest;
    EXPECT_THAT(get(token_path("w/Upper.PNG")), ::testing::HasSubstr("Content-Type: image/png\r\n"));
    EXPECT_THAT(get(token_path("w/data.unknownext")),
                ::testing::HasSubstr("Content-Type: application/octet-stream\r\n"));
}

TEST_F(PreviewServer, answers_an_overlong_head_from_its_first_line_and_ignores_a_silent_client) {
    std::string const request =
        "GET " + token_path("w/a.txt") + " HTTP/1.1\r\nX-Filler: " + std::string(20000, 'x');
    EXPECT_TRUE(http_exchange(address.port, request).starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(http_exchange(address.port, ""), "");
}

TEST_F(PreviewServer, hands_out_addresses_of_one_server) {
    write_text(workspace / "notes" / "a.md", "# a");
    write_text(workspace / "data set" / "Q&A notes (final).txt", "q");
    auto const again = split_address(answer_text(harness.call("preview_url", {{"path", "/notes/a.md"}})));
    EXPECT_EQ(again.port, address.port);
    EXPECT_EQ(again.token, address.token);
    EXPECT_EQ(again.path, "notes/a.md");
    EXPECT_EQ(split_address(answer_text(harness.call("preview_url", {{"path", "notes\\a.md"}}))).path,
              "notes/a.md");
    EXPECT_EQ(split_address(answer_text(harness.call("preview_url", {{"path", "a.md"}}))).path, "notes/a.md");
    EXPECT_EQ(
        split_address(answer_text(harness.call("preview_url", {{"path", "data set/Q&A notes (final).txt"}})))
            .path,
        "data%20set/Q%26A%20notes%20%28final%29.txt");
    EXPECT_EQ(
        split_address(answer_text(harness.call("preview_url", {{"path", (workspace / "a.txt").string()}})))
            .path,
        "a.txt");

    auto const base = MUST(base_workspace_dir(*env_state(harness.app())));
    write_text(base / "b.txt", "b");
    EXPECT_EQ(
        split_address(answer_text(harness.call("preview_url", {{"path", "b.txt"}, {"root", "base"}}))).code,
        "b");
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", "a.txt"}, {"root", "Base"}})),
              "unknown root scope: Base");
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", "a.txt"}, {"root", ""}})),
              "unknown root scope: ");
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", "nowhere.txt"}})), "file not found");
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", harness.root().string()}})),
              "path is outside the workspace");
}

TEST_F(PreviewServer, a_detached_root_keeps_its_id_and_serves_its_folder) {
    auto const base = MUST(base_workspace_dir(*env_state(harness.app())));
    auto const project = base / "projects" / "p";
    auto const other = base / "projects" / "q";
    write_text(project / "r.csv", "x,y\n");
    write_text(other / "r.csv", "other\n");
    auto const first = split_address(answer_text(
        harness.call("preview_detached_url", {{"directory", project.string()}, {"path", "r.csv"}})));
    auto const second = split_address(answer_text(
        harness.call("preview_detached_url", {{"directory", project.string() + "/"}, {"path", "r.csv"}})));
    auto const third = split_address(answer_text(
        harness.call("preview_detached_url", {{"directory", other.string()}, {"path", "r.csv"}})));
    EXPECT_THAT(first.code, ::testing::MatchesRegex("d-[0-9a-f]{24}"));
    EXPECT_EQ(second.code, first.code);
    EXPECT_NE(third.code, first.code);
    EXPECT_EQ(first.port, address.port);
    EXPECT_EQ(body_of(get(token_path(first.code + "/r.csv"))), "x,y\n");
    EXPECT_EQ(body_of(get(token_path(third.code + "/r.csv"))), "other\n");
    EXPECT_EQ(answer_text(harness.call("preview_detached_url",
                                       {{"directory", harness.root().string()}, {"path", "r.csv"}})),
              "directory is not a Tamsu workspace");
}

} // namespace
} // namespace tamsu
