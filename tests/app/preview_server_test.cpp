/*
 * Runs the preview server on real loopback sockets and compares its raw HTTP answers. The fixture
 * makes a session folder the active workspace, writes a.txt and asks preview_url for its address,
 * which split_address cuts into port, token, root code and path. The tests build request targets
 * from these parts and send them through get and http_exchange, which read until the server
 * closes. The PreviewServerLimits tests work without the fixture: they call ensure_preview_server
 * themselves, some with shortened deadlines, and watch how slow, stalled and idle clients are
 * dropped. Some of their checks read /proc and so need Linux.
 */
#include "app/preview_server.h"
#include "core/support/json.h"
#include "core/workspace/locations.h"
#include "core/workspace/preview_token.h"
#include "core/workspace/switching.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

using testing::CommandHarness;
using testing::write_text;

int connect_to(std::uint16_t port) {
    int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Address and port go into the structure in network byte order, hence htonl and htons.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A server that hangs fails the test instead of blocking it.
    timeval const limit{15, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return socket;
}

// A bare HTTP client: sends the bytes as given and reads the answer until the server closes.
std::string http_exchange(std::uint16_t port, std::string_view request) {
    int const socket = connect_to(port);
    // The whole request has to go out in one send; a shorter count is a test failure. MSG_NOSIGNAL
    // turns a write to a connection the server has already closed into an error, where SIGPIPE
    // would end the test process.
    EXPECT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    // Half-closing tells the server that nothing more comes, as a client that hangs up does.
    ::shutdown(socket, SHUT_WR);
    std::string answer;
    char buffer[4096];
    while (true) {
        // Zero is the server's orderly close, and -1 is an error or the receive timeout of 15
        // seconds. Both end the loop and return what came so far, so a server that hangs shows up
        // as a short or empty answer.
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
    // Names the root folder that serves the file: "w" for the active workspace, or "d-" and 24 hex
    // digits for another folder.
    std::string code;
    // Relative to the root and still percent-encoded, so it can be put into a request target as it
    // is.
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

// Gives a text answer without JSON quotes, other JSON in compact form, and a failure as its error
// text. A test can thus compare an expected error directly or pass an expected address on to
// split_address.
std::string answer_text(Result<Json> const& answer) {
    return answer ? answer->is_string() ? answer->get<std::string>() : to_compact_json(*answer)
                  : answer.error().text();
}

// Byte n is 'a' + n % 26, so neighbouring bytes differ and a range shifted by one is noticed even
// when its length is right. Byte 990, for example, is 'c', since 990 = 38 * 26 + 2.
std::string thousand_bytes() {
    std::string bytes;
    for (int index = 0; index < 1000; ++index)
        bytes += static_cast<char>('a' + index % 26);
    return bytes;
}

// What every file answer carries: a sandbox without our origin, no request of the page's own, and
// cross-origin reads for our page alone.
std::string const file_guards =
    "Content-Security-Policy: sandbox allow-scripts; default-src 'none'; script-src 'unsafe-inline' "
    "'unsafe-eval'; style-src 'unsafe-inline'; img-src data: blob:; font-src data:; media-src data: blob:; "
    "form-action 'none'; base-uri 'none'\r\nX-Content-Type-Options: nosniff\r\n"
    "Access-Control-Allow-Origin: tamsu://localhost\r\nAccess-Control-Expose-Headers: Content-Range, "
    "Accept-Ranges\r\n";

// GoogleTest builds a new fixture for each test, so files, links and workspace switches made by
// one test do not reach the next. When SetUp is done the server is already up, since the address
// it stored names the port.
class PreviewServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // A session's folder, as the user works in one.
        AppEnv const& env = *env_state(harness.app());
        auto const base = MUST(base_workspace_dir(env));
        auto const chosen = set_active_workspace(env, (sessions_root(base) / "work").string());
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // unset workspace or address.
        ASSERT_TRUE(chosen) << chosen.error().text();
        workspace = *chosen;
        write_text(workspace / "a.txt", thousand_bytes());
        // Asked for once. The tests below go on using this port and token, also after they switch
        // the workspace.
        auto const url = answer_text(harness.call("preview_url", {{"path", "a.txt"}}));
        address = split_address(url);
    }

    // The headers must be complete lines, each with its own \r\n, because just the blank line that
    // ends the head is added after them. The target is sent as written, so a test can send dots,
    // escapes and broken percent signs unchanged. Host names the server itself, since another
    // value is answered with 403.
    std::string get(std::string const& target, std::string const& headers = "", std::string method = "GET") {
        return http_exchange(address.port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                               std::to_string(address.port) + "\r\n" + headers + "\r\n");
    }

    // The rest begins with the root code, as in "w/a.txt". The token belongs to the workspace
    // root, so a target in another root has to be built from that root's own address.
    std::string token_path(std::string const& rest) const { return "/" + address.token + "/" + rest; }

    CommandHarness harness;
    std::filesystem::path workspace;
    Address address;
};

// Skips the blank line that ends the head. The answer must have one: with an empty answer the
// position wraps around to 3 and substr throws.
std::string body_of(std::string const& answer) {
    return answer.substr(answer.find("\r\n\r\n") + 4);
}

TEST_F(PreviewServer, serves_the_whole_file_and_a_head_without_body) {
    EXPECT_EQ(address.code, "w");
    EXPECT_EQ(address.path, "a.txt");
    EXPECT_THAT(address.token, ::testing::MatchesRegex("[0-9a-f]{32}"));
    // The whole answer is compared, so a header added, lost or moved in the server shows up here.
    // HEAD announces the same Content-Length of 1000 but sends no body.
    std::string const expected_head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n"
        "Accept-Ranges: bytes\r\n" +
        file_guards + "Connection: close\r\n\r\n";
    EXPECT_EQ(get(token_path("w/a.txt")), expected_head + thousand_bytes());
    EXPECT_EQ(get(token_path("w/a.txt"), "", "HEAD"), expected_head);
}

// A Range header ends in one of three ways: 206 with the part, 416 when it is well formed but
// selects no byte, or 200 with the whole file when the server does not take it as a single byte
// range.
TEST_F(PreviewServer, answers_one_byte_range_or_416) {
    std::string const bytes = thousand_bytes();
    struct Case {
        std::string header;
        std::string status;
        std::string content_range;
        std::string body;
    };
    // With 1000 bytes the last position is 999. "-100" means the last hundred bytes, 900 to 999,
    // while "-5000" is cut to the whole file and "500-2000" to 500-999. "1000-" starts just past
    // the end and "-0" asks for no bytes, so both get 416. The header's name ignores case and
    // blanks around the numbers are allowed, but the unit must be exactly "bytes", and a blank
    // before the colon makes the header count for nothing.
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
        // An empty expectation stands for the 200 cases, where Content-Range is not looked at.
        if (!item.content_range.empty()) {
            EXPECT_THAT(answer, ::testing::HasSubstr("Content-Range: " + item.content_range + "\r\n"))
                << item.header;
        }
        EXPECT_EQ(body_of(answer), item.body) << item.header;
    }
    // A 416 carries the file guards too, but neither Content-Type nor Accept-Ranges; its
    // Content-Range gives the full size, so a client can ask again.
    EXPECT_EQ(get(token_path("w/a.txt"), "Range: bytes=1000-\r\n"),
              "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\nContent-Length: 0\r\n" +
                  file_guards + "Connection: close\r\n\r\n");
    // With a range, the Content-Length of a HEAD answer is that of the part, 100, and not that of
    // the file.
    EXPECT_EQ(get(token_path("w/a.txt"), "Range: bytes=0-99\r\n", "HEAD"),
              "HTTP/1.1 206 Partial Content\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n"
              "Content-Range: bytes 0-99/1000\r\nAccept-Ranges: bytes\r\n" +
                  file_guards + "Connection: close\r\n\r\n");
}

// Even "bytes=0-" cannot be met here, because an empty file has no byte 0. A plain GET still
// reports a length of 0.
TEST_F(PreviewServer, an_empty_file_has_no_satisfiable_range) {
    write_text(workspace / "empty.bin", "");
    EXPECT_THAT(get(token_path("w/empty.bin")), ::testing::HasSubstr("Content-Length: 0\r\n"));
    EXPECT_THAT(get(token_path("w/empty.bin"), "Range: bytes=0-\r\n"),
                ::testing::StartsWith("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */0\r\n"));
}

// The cases also fix the order of the checks. The method comes first, so PUT with a wrong token
// gets 405; then token and root code, which give 403; and last the path in the root, where
// folders, missing files and ways out of the root all give the same 404.
TEST_F(PreviewServer, refuses_wrong_methods_tokens_roots_and_escapes) {
    std::filesystem::create_directories(workspace / "folder");
    // The file lies just outside the workspace, and its content is the marker that must not show
    // up in an answer.
    write_text(workspace.parent_path() / "outside.txt", "secret");
    std::filesystem::create_symlink(workspace.parent_path() / "outside.txt", workspace / "link.txt");
    std::filesystem::create_directory_symlink(workspace.parent_path(), workspace / "up");
    // A relative link is resolved from the folder that holds it: from workspace/folder, "../.." is
    // the workspace's parent, so outside.txt really can be reached through it.
    std::filesystem::create_directory_symlink("../..", workspace / "folder" / "two_up");
    struct Case {
        std::string method;
        std::string target;
        std::string status;
    };
    std::string const token = address.token;
    // "get" fails because HTTP methods are case-sensitive. The shortened token holds 31 of the 32
    // right digits, so a match of a part is not enough. %2E%2E decodes to ".." and %5C to a
    // backslash; read as separators, the backslashes of the last case would lead from folder up to
    // outside.txt.
    std::vector<Case> const cases = {
        {"POST", token_path("w/a.txt"), "405 Method Not Allowed"},
        {"get", token_path("w/a.txt"), "405 Method Not Allowed"},
        {"PUT", "/wrong/w/a.txt", "405 Method Not Allowed"},
        {"GET", "/", "403 Forbidden"},
        {"GET", "/" + token, "403 Forbidden"},
        {"GET", "/wrong/w/a.txt", "403 Forbidden"},
        {"GET", "/" + token.substr(1) + "/w/a.txt", "403 Forbidden"},
        {"GET", token_path(""), "403 Forbidden"},
        {"GET", token_path("w"), "404 Not Found"},
        {"GET", token_path("w/"), "404 Not Found"},
        // The token is the workspace's own: it opens no other root, known or not.
        {"GET", token_path("x/a.txt"), "403 Forbidden"},
        {"GET", token_path("d-000000000000000000000000/a.txt"), "403 Forbidden"},
        {"GET", token_path("h/a.txt"), "403 Forbidden"},
        {"GET", token_path("w/folder"), "404 Not Found"},
        {"GET", token_path("w/missing.txt"), "404 Not Found"},
        {"GET", token_path("w/../outside.txt"), "404 Not Found"},
        {"GET", token_path("w/%2E%2E/outside.txt"), "404 Not Found"},
        {"GET", token_path("w/link.txt"), "404 Not Found"},
        {"GET", token_path("w/up/outside.txt"), "404 Not Found"},
        {"GET", token_path("w/folder/two_up/outside.txt"), "404 Not Found"},
        {"GET", token_path("w/folder/..%5C..%5Coutside.txt"), "404 Not Found"},
    };
    for (Case const& item : cases) {
        std::string const answer = get(item.target, "", item.method);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + item.status + "\r\n"))
            << item.method << " " << item.target;
        EXPECT_THAT(answer, ::testing::Not(::testing::HasSubstr("secret")));
    }
    // A refusal has a short plain text as its body, whose nine bytes HEAD counts but does not
    // send. It has no Access-Control-Allow-Origin, so a browser does not let a page of another
    // origin read it.
    EXPECT_EQ(get("/wrong/w/a.txt", "", "HEAD"),
              "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
              "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(body_of(get("/x", "", "POST")), "method not allowed");
}

TEST_F(PreviewServer, our_page_alone_may_ask_to_read_across_origins_and_learns_nothing_of_files) {
    // The question comes without the page's credentials; its answer names no file.
    for (std::string const& target : {token_path("w/a.txt"), std::string("/wrong/w/missing.txt")}) {
        // The right target and the one with a wrong token and a missing file get the same bytes,
        // so the answer does not tell whether a token or file exists. Max-Age lets the browser
        // reuse the permission for 600 seconds.
        EXPECT_EQ(
            get(target, "Origin: tamsu://localhost\r\nAccess-Control-Request-Headers: range\r\n", "OPTIONS"),
            "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: tamsu://localhost\r\n"
            "Access-Control-Allow-Methods: GET, HEAD\r\nAccess-Control-Allow-Headers: Range\r\n"
            "Access-Control-Max-Age: 600\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            << target;
    }
    // A frame's document (origin "null") or another site is never named as one that may read.
    EXPECT_THAT(get(token_path("w/a.txt"), "Origin: null\r\n"),
                ::testing::Not(::testing::HasSubstr("Access-Control-Allow-Origin: null")));
}

TEST_F(PreviewServer, no_root_serves_the_applications_data_a_repository_or_a_workspaces_records) {
    AppEnv const& env = *env_state(harness.app());
    // Makes the harness folder the home, so that the "home" scope and the detached root below
    // cover the application's data folder.
    testing::EnvOverride const home_folder("HOME", harness.root().string());
    write_text(env.app_data_dir / "runtime" / "gateway.json", "secret token");
    write_text(workspace / ".git" / "config", "secret remote");
    write_text(workspace / ".veyra" / "session.txt", "secret session");
    write_text(workspace / "sub" / ".git" / "HEAD", "secret ref");
    // The two links give the refused folders harmless names. A check of the names in the request
    // alone would let them through, so the place a path resolves to has to count as well.
    std::filesystem::create_directory_symlink(env.app_data_dir, workspace / "data");
    std::filesystem::create_directory_symlink(workspace / ".git", workspace / "git");
    for (std::string const rest : {"w/.git/config", "w/.veyra/session.txt", "w/sub/.git/HEAD",
                                   "w/data/runtime/gateway.json", "w/git/config"}) {
        EXPECT_THAT(get(token_path(rest)), ::testing::StartsWith("HTTP/1.1 404 Not Found\r\n")) << rest;
    }
    // Through the home root, which holds the data folder, and a detached root of the home alike.
    std::string const file = (env.app_data_dir / "runtime" / "gateway.json").string();
    // Both commands do hand out an address for this file, as the ASSERT_TRUE requires. The refusal
    // comes when the address is requested, so the check in the server cannot be left to the
    // commands.
    for (auto const& [command, arguments] : std::vector<std::pair<std::string, Json>>{
             {"preview_url", {{"path", file}, {"root", "home"}}},
             {"preview_detached_url", {{"directory", harness.root().string()}, {"path", file}}}}) {
        auto const answer = harness.call(command, arguments);
        ASSERT_TRUE(answer) << command << ": " << answer.error().text();
        auto const served = split_address(answer->get<std::string>());
        EXPECT_THAT(get("/" + served.token + "/" + served.code + "/" + served.path),
                    ::testing::StartsWith("HTTP/1.1 404 Not Found\r\n"))
            << command;
    }
}

// The narrower the root, the less a served page can reach with its own address. A file of a
// project or session is therefore served from that folder, even when it was asked for through the
// wider base or home scope.
TEST_F(PreviewServer, a_file_is_served_through_the_narrowest_folder_that_holds_it) {
    AppEnv const& env = *env_state(harness.app());
    testing::EnvOverride const home_folder("HOME", harness.root().string());
    auto const base = MUST(base_workspace_dir(env));
    write_text(base / "projects" / "alpha" / "figures" / "report.html", "alpha");
    write_text(base / "projects" / "beta" / "notes.txt", "beta");
    write_text(base / "sessions" / "other" / "run.txt", "other");
    write_text(harness.root() / "papers" / "draft.txt", "draft");
    write_text(workspace / "figures" / "plot.html", "plot");
    struct Case {
        std::string path;
        std::string root;
        std::string code;
        std::string served_path;
    };
    // For projects/alpha/figures/report.html the root is projects/alpha, so the served path is
    // figures/report.html. In papers, which is neither project nor session, the file's own folder
    // becomes the root and just draft.txt is left. Absolute paths are accepted under the home and
    // base scopes alike.
    std::vector<Case> const cases = {
        {"projects/alpha/figures/report.html", "base", "d-", "figures/report.html"},
        {"projects/beta/notes.txt", "base", "d-", "notes.txt"},
        {"sessions/other/run.txt", "base", "d-", "run.txt"},
        {(base / "projects/alpha/figures/report.html").string(), "home", "d-", "figures/report.html"},
        {"papers/draft.txt", "home", "d-", "draft.txt"},
        // The session the user works in is its own root, wherever it is asked for from.
        {"figures/plot.html", "workspace", "w", "figures/plot.html"},
        {(workspace / "figures/plot.html").string(), "base", "w", "figures/plot.html"},
    };
    // Keeps token and code of the alpha project for the last check, which asks for
    // ../beta/notes.txt, a file that does exist beside it.
    std::string alpha_token;
    for (Case const& item : cases) {
        auto const served = split_address(
            answer_text(harness.call("preview_url", {{"path", item.path}, {"root", item.root}})));
        EXPECT_TRUE(served.code.starts_with(item.code)) << item.path << ": " << served.code;
        EXPECT_EQ(served.path, item.served_path) << item.path;
        EXPECT_THAT(get("/" + served.token + "/" + served.code + "/" + served.path),
                    ::testing::StartsWith("HTTP/1.1 200 OK\r\n"))
            << item.path;
        if (item.served_path == "figures/report.html")
            alpha_token = served.token + "/" + served.code;
    }
    // The page of one project reaches nothing beside its project by its own address.
    EXPECT_THAT(get("/" + alpha_token + "/../beta/notes.txt"),
                ::testing::StartsWith("HTTP/1.1 404 Not Found\r\n"));
}

TEST_F(PreviewServer, answers_only_requests_that_name_the_server_itself) {
    std::string const port = std::to_string(address.port);
    struct Case {
        std::string host_lines;
        std::string status;
    };
    std::vector<Case> const cases = {
        {"Host: 127.0.0.1:" + port + "\r\n", "200 OK"},
        {"host: localhost:" + port + "\r\n", "200 OK"},
        {"Host: LocalHost:" + port + "\r\n", "200 OK"},
        {"Host: rebound.example:" + port + "\r\n", "403 Forbidden"},
        {"Host: 127.0.0.1\r\n", "403 Forbidden"},
        {"Host: 127.0.0.1:1" + port + "\r\n", "403 Forbidden"},
        {"Host: 127.0.0.1.example:" + port + "\r\n", "403 Forbidden"},
        {"Host: [::1]:" + port + "\r\n", "403 Forbidden"},
        {"", "403 Forbidden"},
        {"Host: 127.0.0.1:" + port + "\r\nHost: rebound.example:" + port + "\r\n", "403 Forbidden"},
    };
    for (Case const& item : cases) {
        // Sent without get, which would add a valid Host line of its own.
        std::string const answer = http_exchange(
            address.port, "GET " + token_path("w/a.txt") + " HTTP/1.1\r\n" + item.host_lines + "\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + item.status + "\r\n")) << item.host_lines;
    }
}

// Each of the two roots has its own token, and a token opens just the root it was made for. Both
// mixtures get 403: the workspace's token with the home file's code, and that file's token with
// "w".
TEST_F(PreviewServer, a_page_of_one_root_cannot_read_another_with_its_own_address) {
    testing::EnvOverride const home_folder("HOME", harness.root().string());
    write_text(harness.root() / "papers" / "a.txt", "paper");
    auto const home =
        split_address(answer_text(harness.call("preview_url", {{"path", "papers/a.txt"}, {"root", "home"}})));
    // Fatal, because the requests below are built from this code.
    ASSERT_THAT(home.code, ::testing::MatchesRegex("d-[0-9a-f]{24}"));
    EXPECT_NE(home.token, address.token);
    EXPECT_THAT(home.token, ::testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_EQ(body_of(get("/" + home.token + "/" + home.code + "/" + home.path)), "paper");
    EXPECT_THAT(get("/" + address.token + "/" + home.code + "/" + home.path),
                ::testing::StartsWith("HTTP/1.1 403 Forbidden\r\n"));
    EXPECT_THAT(get("/" + home.token + "/w/a.txt"), ::testing::StartsWith("HTTP/1.1 403 Forbidden\r\n"));
}

TEST_F(PreviewServer, decodes_the_target_before_it_looks) {
    // "a b.txt" and "a+b.txt" both exist with different contents, so the body shows which of them
    // a target was decoded to.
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
    // The query is cut off, "+" means a blank and %2B a plus sign. %2F becomes a separator and
    // leads into sub, while a percent sign without digits after it stays as it is.
    for (Case const& item : std::vector<Case>{{"w/a.txt?download=1", thousand_bytes()},
                                              {"w/a+b.txt", "space"},
                                              {"w/a%2Bb.txt", "plus"},
                                              {"w/sub%2Fc.txt", "nested"},
                                              {"w/100%", "percent"}})
        EXPECT_EQ(body_of(get(token_path(item.rest))), item.body) << item.rest;
    // The extension is matched without regard to case, and an unknown one falls back to
    // application/octet-stream.
    EXPECT_THAT(get(token_path("w/Upper.PNG")), ::testing::HasSubstr("Content-Type: image/png\r\n"));
    EXPECT_THAT(get(token_path("w/data.unknownext")),
                ::testing::HasSubstr("Content-Type: application/octet-stream\r\n"));
}

TEST_F(PreviewServer, answers_an_overlong_head_from_its_first_line_and_ignores_a_silent_client) {
    // The 20000 filler bytes are not followed by the blank line that would end the head, yet the
    // request is answered. Host stands before the filler because a request without it would be
    // refused.
    std::string const request = "GET " + token_path("w/a.txt") +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(address.port) +
                                "\r\nX-Filler: " + std::string(20000, 'x');
    EXPECT_TRUE(http_exchange(address.port, request).starts_with("HTTP/1.1 200 OK\r\n"));
    // The client sends nothing and half-closes. An answer of whatever kind, even an error, would
    // make this text non-empty.
    EXPECT_EQ(http_exchange(address.port, ""), "");
}

TEST_F(PreviewServer, hands_out_addresses_of_one_server) {
    write_text(workspace / "notes" / "a.md", "# a");
    write_text(workspace / "data set" / "Q&A notes (final).txt", "q");
    // A leading slash is taken as relative to the workspace when the path is asked for this way.
    // Backslashes are turned into slashes, and the bare name a.md, absent at the top, is found in
    // notes by a search.
    auto const again = split_address(answer_text(harness.call("preview_url", {{"path", "/notes/a.md"}})));
    EXPECT_EQ(again.port, address.port);
    EXPECT_EQ(again.token, address.token);
    EXPECT_EQ(again.path, "notes/a.md");
    EXPECT_EQ(split_address(answer_text(harness.call("preview_url", {{"path", "notes\\a.md"}}))).path,
              "notes/a.md");
    EXPECT_EQ(split_address(answer_text(harness.call("preview_url", {{"path", "a.md"}}))).path, "notes/a.md");
    // Blanks, the ampersand and the parentheses are percent-encoded, while the slash between
    // folder and file stays a separator.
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
    EXPECT_THAT(
        split_address(answer_text(harness.call("preview_url", {{"path", "b.txt"}, {"root", "base"}}))).code,
        ::testing::MatchesRegex("d-[0-9a-f]{24}"));
    // The scope is matched exactly: "Base" is not "base", and an empty text is unknown too.
    // Leaving root out, as SetUp does, is what selects the workspace.
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", "a.txt"}, {"root", "Base"}})),
              "unknown root scope: Base");
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", "a.txt"}, {"root", ""}})),
              "unknown root scope: ");
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", "nowhere.txt"}})), "file not found");
    // The harness folder exists but lies outside, so it gets another message than the missing file
    // above.
    EXPECT_EQ(answer_text(harness.call("preview_url", {{"path", harness.root().string()}})),
              "path is outside the workspace");
}

// Port, token and code stay the same over a switch; what changes is the folder that "w" stands
// for. The address from SetUp is used on purpose, since a page that is already open holds such an
// old address. Both folders have an a.txt, so the body shows which one was read.
TEST_F(PreviewServer, serves_the_new_folders_at_once_after_a_switch) {
    AppEnv const& env = *env_state(harness.app());
    std::filesystem::path const first = harness.root() / "first";
    std::filesystem::path const second = harness.root() / "second";
    write_text(first / "a.txt", "first");
    write_text(second / "a.txt", "second");

    ASSERT_TRUE(set_active_workspace(env, first.string()));
    EXPECT_EQ(body_of(get(token_path("w/a.txt"))), "first");
    ASSERT_TRUE(set_active_workspace(env, second.string()));
    EXPECT_EQ(body_of(get(token_path("w/a.txt"))), "second");
}

TEST_F(PreviewServer, a_deleted_workspace_falls_back_to_the_base_folder_until_it_is_back) {
    std::filesystem::path const chosen = harness.root() / "chosen";
    write_text(chosen / "a.txt", "chosen");
    ASSERT_TRUE(set_active_workspace(*env_state(harness.app()), chosen.string()));
    EXPECT_EQ(body_of(get(token_path("w/a.txt"))), "chosen");

    // The choice outlives the deleted folder. Requests fall back to the base folder meanwhile, and
    // once the folder exists again it is served without a new call of set_active_workspace.
    std::filesystem::remove_all(chosen);
    write_text(MUST(base_workspace_dir(*env_state(harness.app()))) / "a.txt", "base");
    EXPECT_EQ(body_of(get(token_path("w/a.txt"))), "base");
    write_text(chosen / "a.txt", "chosen again");
    EXPECT_EQ(body_of(get(token_path("w/a.txt"))), "chosen again");
}

TEST_F(PreviewServer, a_detached_root_keeps_its_id_and_serves_its_folder) {
    auto const base = MUST(base_workspace_dir(*env_state(harness.app())));
    auto const project = base / "projects" / "p";
    auto const other = base / "projects" / "q";
    write_text(project / "r.csv", "x,y\n");
    write_text(other / "r.csv", "other\n");
    auto const first = split_address(answer_text(
        harness.call("preview_detached_url", {{"directory", project.string()}, {"path", "r.csv"}})));
    // The same folder written with a closing slash must give the same id and token, so that
    // addresses handed out earlier stay valid. Another folder gets another id.
    auto const second = split_address(answer_text(
        harness.call("preview_detached_url", {{"directory", project.string() + "/"}, {"path", "r.csv"}})));
    auto const third = split_address(answer_text(
        harness.call("preview_detached_url", {{"directory", other.string()}, {"path", "r.csv"}})));
    EXPECT_THAT(first.code, ::testing::MatchesRegex("d-[0-9a-f]{24}"));
    EXPECT_EQ(second.code, first.code);
    EXPECT_NE(third.code, first.code);
    EXPECT_EQ(first.port, address.port);
    EXPECT_EQ(second.token, first.token);
    EXPECT_NE(first.token, address.token);
    EXPECT_EQ(body_of(get("/" + first.token + "/" + first.code + "/r.csv")), "x,y\n");
    EXPECT_EQ(body_of(get("/" + third.token + "/" + third.code + "/r.csv")), "other\n");
    // The third root exists and its code is right, but the token is that of the first root, so the
    // answer is 403 and not the file.
    EXPECT_THAT(get("/" + first.token + "/" + third.code + "/r.csv"),
                ::testing::StartsWith("HTTP/1.1 403 Forbidden\r\n"));
    // HOME does not point at the harness folder in this test. Where it does, in the test of the
    // application's data above, the same directory is accepted.
    EXPECT_EQ(answer_text(harness.call("preview_detached_url",
                                       {{"directory", harness.root().string()}, {"path", "r.csv"}})),
              "directory is not a Tamsu workspace");
}

TEST_F(PreviewServer, serves_a_file_through_links_that_stay_in_the_workspace) {
    std::filesystem::create_directories(workspace / "folder");
    write_text(workspace / "folder" / "b.txt", "through the link");
    std::filesystem::create_directory_symlink("folder", workspace / "alias");
    std::filesystem::create_directory_symlink(workspace / "folder", workspace / "absolute");
    // From workspace/folder the link ".." leads back to the workspace, so
    // folder/parent/folder/b.txt goes up and down again to the same file. A link or a step upwards
    // is no reason to refuse a path; what counts is that it ends inside the root.
    std::filesystem::create_directory_symlink("..", workspace / "folder" / "parent");
    for (std::string const rest : {"w/alias/b.txt", "w/absolute/b.txt", "w/folder/parent/folder/b.txt"}) {
        std::string const answer = get(token_path(rest));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << rest;
        EXPECT_EQ(body_of(answer), "through the link") << rest;
    }
}

TEST_F(PreviewServer, serves_every_file_sandboxed_and_with_its_type_fixed) {
    write_text(workspace / "page.html", "<script>fetch('/')</script>");
    write_text(workspace / "drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg'><script>1</script></svg>");
    struct Case {
        std::string rest;
        std::string headers;
    };
    // The cases cover whole files, a part and a 416, since the guards must not depend on the
    // status. The page is 27 bytes long, so the range from 5000 lies past its end.
    for (Case const& item : std::vector<Case>{{"w/page.html", ""},
                                              {"w/drawing.svg", ""},
                                              {"w/a.txt", ""},
                                              {"w/page.html", "Range: bytes=0-5\r\n"},
                                              {"w/page.html", "Range: bytes=5000-\r\n"}}) {
        std::string const answer = get(token_path(item.rest), item.headers);
        // The two bytes added keep the line end of the last header, so a search for complete
        // header lines can match up to the end of the head.
        std::string const head = answer.substr(0, answer.find("\r\n\r\n") + 2);
        EXPECT_THAT(head, ::testing::HasSubstr("\r\n" + file_guards)) << item.rest;
        // Together with allow-scripts this word would give the page the server's own origin back,
        // and with it what the sandbox takes away.
        EXPECT_THAT(head, ::testing::Not(::testing::HasSubstr("allow-same-origin"))) << item.rest;
    }
}

// Only what the opened descriptor is counts: a fifo would block an open without O_NONBLOCK, and
// is no file to serve.
TEST_F(PreviewServer, serves_only_regular_files_and_never_waits_on_a_fifo) {
    // No process opens the pipe for writing, so a plain blocking open for reading would wait
    // without end. Pipe and folder both end in .txt, so that their names do not give away what
    // they are.
    ASSERT_EQ(::mkfifo((workspace / "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_directories(workspace / "folder.txt");
    for (std::string const rest : {"w/pipe.txt", "w/folder.txt"}) {
        auto const started = std::chrono::steady_clock::now();
        EXPECT_THAT(get(token_path(rest)), ::testing::StartsWith("HTTP/1.1 404 Not Found\r\n")) << rest;
        // The bound lies well below the client's receive timeout of 15 seconds, so a request that
        // waits on the pipe cannot pass as a slow one.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << rest;
    }
}

TEST_F(PreviewServer, a_missing_absolute_path_is_not_found_and_never_a_namesake) {
    write_text(workspace / "results" / "report.csv", "the other report");
    // Just the name of the missing file matches results/report.csv. An absolute path means one
    // certain file, so it must not fall back to the search by name that the last check shows at
    // work.
    EXPECT_EQ(
        answer_text(harness.call("preview_url", {{"path", (workspace / "old" / "report.csv").string()}})),
        "file not found");
    EXPECT_EQ(split_address(answer_text(harness.call("preview_url", {{"path", "report.csv"}}))).path,
              "results/report.csv");
}

// Sends a byte every `gap` until the server closes the connection; gives how long that took.
std::chrono::milliseconds drip_until_closed(int socket, std::chrono::milliseconds gap) {
    auto const started = std::chrono::steady_clock::now();
    std::string const head = "GET /";
    for (std::size_t sent = 0;; ++sent) {
        // Begins like a real request line and goes on with x without end, so the head is not
        // completed however long the client sends.
        char const byte = sent < head.size() ? head[sent] : 'x';
        if (::send(socket, &byte, 1, MSG_NOSIGNAL) != 1)
            break;
        char answer = 0;
        // Does not wait: 0 means the server has closed, while -1 usually means that nothing has
        // arrived yet, and the sending goes on.
        if (::recv(socket, &answer, 1, MSG_DONTWAIT) == 0)
            break;
        // Ends the loop if the server does not close at all. The caller's upper limit then fails,
        // and the test does not hang.
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20))
            break;
        std::this_thread::sleep_for(gap);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

// Clients that send a byte now and then must not extend their time, and must not keep a
// well-behaved client from being served meanwhile.
TEST(PreviewServerLimits, slow_clients_lose_their_connection_and_never_lock_out_others) {
    CommandHarness harness;
    auto const workspace = MUST(active_workspace_dir(*env_state(harness.app())));
    write_text(workspace / "a.txt", "quick");
    auto const state = harness.app().states().get<PreviewState>();
    PreviewLimits limits;
    limits.head_deadline = std::chrono::milliseconds(1500);
    auto const server = MUST(ensure_preview_server(harness.app(), *state, limits));

    std::vector<int> slow_clients;
    std::vector<std::thread> drips;
    // Fewer than one thread's share of the connections (512 over at most 8 threads), however the
    // threads take them: at a full share the oldest stranger gives way early, by design.
    std::vector<std::chrono::milliseconds> lasted(48);
    // The vector has its full size before the first thread starts, and each thread writes just its
    // own element, so no lock is needed.
    for (std::size_t index = 0; index < lasted.size(); ++index) {
        int const socket = connect_to(server.port);
        slow_clients.push_back(socket);
        // The thread gets the socket by value: the vector may move while it runs.
        drips.emplace_back([&lasted, index, socket] {
            lasted[index] = drip_until_closed(socket, std::chrono::milliseconds(100));
        });
    }
    // Gives the slow clients time to be accepted while they are still far from their deadline of
    // 1500 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto const started = std::chrono::steady_clock::now();
    // No address was asked for here, so the token of root "w" is derived from the server's token.
    std::string const answer = http_exchange(
        server.port, "GET /" + preview_root_token(server.token, "w") +
                         "/w/a.txt HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) + "\r\n\r\n");
    auto const waited = std::chrono::steady_clock::now() - started;
    EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_LT(waited, limits.head_deadline);

    // The threads must end before their results are read and before their sockets are closed
    // below.
    for (auto& drip : drips)
        drip.join();
    for (std::size_t index = 0; index < lasted.size(); ++index) {
        // The deadline counts the whole head, however busy the client keeps the connection.
        EXPECT_GE(lasted[index], limits.head_deadline - std::chrono::milliseconds(500)) << index;
        // With a deadline of 1500 ms, the two limits accept 1000 to 3500 ms, which leaves room for
        // thread starts and a busy machine.
        EXPECT_LT(lasted[index], limits.head_deadline + std::chrono::seconds(2)) << index;
        ::close(slow_clients[index]);
    }
}

TEST(PreviewServerLimits, a_client_that_stops_reading_loses_its_answer_after_the_limit) {
    CommandHarness harness;
    auto const workspace = MUST(active_workspace_dir(*env_state(harness.app())));
    // Far more than the socket buffers hold; the holes read as zeros.
    std::uint64_t const size = 256ull << 20;
    {
        int const file = ::open((workspace / "big.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // Sets the size without writing data, so the 256 MiB take hardly any disk space.
        ASSERT_EQ(::ftruncate(file, static_cast<off_t>(size)), 0);
        ::close(file);
    }
    auto const state = harness.app().states().get<PreviewState>();
    PreviewLimits limits;
    limits.answer_deadline = std::chrono::milliseconds(1000);
    auto const server = MUST(ensure_preview_server(harness.app(), *state, limits));

    int const socket = connect_to(server.port);
    std::string const request = "GET /" + preview_root_token(server.token, "w") +
                                "/w/big.bin HTTP/1.1\r\nHost: localhost:" + std::to_string(server.port) +
                                "\r\n\r\n";
    ASSERT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    // Reads nothing for two seconds, twice the answer deadline. The socket buffers fill up, the
    // server cannot send on, and it has to give up before the reading starts.
    std::this_thread::sleep_for(limits.answer_deadline + std::chrono::milliseconds(1000));
    std::uint64_t received = 0;
    std::vector<char> buffer(1 << 20);
    while (true) {
        ssize_t const count = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (count <= 0)
            break;
        received += static_cast<std::uint64_t>(count);
    }
    ::close(socket);
    // What the buffers held still arrives, so something is received. A complete answer would be
    // larger than the file, as the head is counted too, so less than the size proves that it was
    // cut off.
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, size);
}

TEST(PreviewServerLimits, idle_connections_past_the_cap_give_way_to_a_new_client) {
    CommandHarness harness;
    auto const workspace = MUST(active_workspace_dir(*env_state(harness.app())));
    write_text(workspace / "a.txt", "quick");
    auto const state = harness.app().states().get<PreviewState>();
    auto const server = MUST(ensure_preview_server(harness.app(), *state));

    // More than the server keeps open at once, none of them sending a byte.
    std::vector<int> idle;
    // 600 is more than the 512 connections named above. Client and server ends live in the same
    // process, so its limit on open files must leave room for both.
    for (int index = 0; index < 600; ++index)
        idle.push_back(connect_to(server.port));
    // The idle clients stay open through the rounds, so making room has to work again and again
    // and not just for the first newcomer.
    for (int round = 0; round < 5; ++round) {
        std::string const answer = http_exchange(
            server.port, "GET /" + preview_root_token(server.token, "w") +
                             "/w/a.txt HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                             "\r\n\r\n");
        EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 200 OK\r\n")) << round;
    }
    for (int const socket : idle)
        ::close(socket);
}

// The inode of the server's end of a loopback connection, from the kernel's table.
std::string server_end_inode(std::uint16_t server_port, int client) {
    // The client's own port is the remote port of the server's end, which makes it possible to
    // find that end in the table.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);
    char wanted_local[16], wanted_remote[16];
    // The table writes ports as four upper-case hex digits after the address, so port 8080 is
    // looked for as ":1F90".
    std::snprintf(wanted_local, sizeof wanted_local, ":%04X", server_port);
    std::snprintf(wanted_remote, sizeof wanted_remote, ":%04X", ntohs(local.sin_port));
    std::ifstream lines("/proc/net/tcp");
    std::string line;
    // Skips the line of column titles.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local_end, remote_end, state, queues, timer, retransmits, uid, timeout, inode;
        // The inode is the tenth field. Both ends of the connection are listed, with their ports
        // swapped, so both ports are compared to pick the server's row.
        fields >> slot >> local_end >> remote_end >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        // Until the server accepts it, its end has no inode.
        if (local_end.ends_with(wanted_local) && remote_end.ends_with(wanted_remote) && inode != "0")
            return inode;
    }
    // Empty means not found yet; the caller tries again.
    return "";
}

// The process is a number or "self". Each entry in its fd folder is a link, and one to a socket
// reads like "socket:[12345]", with the inode in the brackets.
bool holds_socket(std::string const& process, std::string const& inode) {
    for (auto const& entry : std::filesystem::directory_iterator("/proc/" + process + "/fd")) {
        // A descriptor may be closed between listing and reading. With the error code this gives
        // an empty path that matches nothing, where the other overload would throw.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == "socket:[" + inode + "]")
            return true;
    }
    return false;
}

// Closing a descriptor does not end a socket while another process holds a copy of it. The test
// brings about just that state and then sends on the old connection, to see that the server goes
// on answering new clients as before.
TEST(PreviewServerLimits, a_connection_closed_while_a_child_holds_its_socket_is_never_woken_again) {
    CommandHarness harness;
    auto const state = harness.app().states().get<PreviewState>();
    PreviewLimits limits;
    limits.head_deadline = std::chrono::milliseconds(1500);
    auto const server = MUST(ensure_preview_server(harness.app(), *state, limits));

    int const client = connect_to(server.port);
    // An unfinished head, so that the head deadline applies to this connection.
    ASSERT_EQ(::send(client, "GET /", 5, MSG_NOSIGNAL), 5);
    std::string inode;
    // The connection is accepted on the server's side in its own time, so the table is read again
    // until the inode appears. This has to happen before the deadline of 1500 ms, or there is no
    // socket left for the child to copy.
    for (int attempt = 0; attempt < 1000 && inode.empty(); ++attempt) {
        inode = server_end_inode(server.port, client);
        std::this_thread::yield();
    }
    ASSERT_FALSE(inode.empty());

    // Stands for a child between its fork and its program: its copy keeps the server's socket open.
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    // The child of a process with several threads may call just async-signal-safe functions, as
    // pause and _exit are. It must not return either, or it would run the rest of the tests a
    // second time.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // "self" is this process, in which the server runs, so the loop waits for the server to close
    // its own copy.
    while (holds_socket("self", inode) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(holds_socket("self", inode)) << "the head deadline closes the connection";
    // Fatal, because without the copy in the child the socket would be gone and the rest would
    // prove nothing.
    ASSERT_TRUE(holds_socket(std::to_string(child), inode)) << "the child forked before the deadline";

    // Bytes on the socket the server gave up must not reach the connection it freed.
    ASSERT_EQ(::send(client, "x HTTP/1.1\r\n\r\n", 15, MSG_NOSIGNAL), 15);
    // The target has no token, so 403 is the regular answer. Several rounds give a late effect of
    // the old socket's bytes the chance to show.
    for (int round = 0; round < 3; ++round) {
        std::string const answer = http_exchange(
            server.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) + "\r\n\r\n");
        EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 403")) << round;
    }
    ::kill(child, SIGKILL);
    // waitpid collects the killed child, so that no zombie process is left; its status is of no
    // interest.
    int ended = 0;
    ::waitpid(child, &ended, 0);
    ::close(client);
}

} // namespace
} // namespace tamsu
