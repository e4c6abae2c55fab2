// The gateway's HTTP server as a stranger on the network meets it: a bare socket client sends
// exactly the bytes of each case.
#include "core/gateway/gateway_lifecycle.h"
#include "core/gateway/gateway_server.h"
#include "core/gateway/gateway_upstream.h"
#include "core/runtime/agent_runtime.h"
#include "core/support/base64.h"
#include "core/support/percent_encoding.h"
#include "core/support/random.h"
#include "core/web_assets/asset_packing.h"
#include "core/web_assets/page_policy.h"
#include "tamsu/platform/net.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/command_harness.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::raw_exchange;
using testing::reply_body;
using testing::reply_head;
using testing::reply_status;

struct Gateway {
    testing::CommandHarness harness;
    std::shared_ptr<GatewayState> state = harness.app().states().get<GatewayState>();
    std::string token = random_hex(24);
    std::uint16_t port = 0;

    explicit Gateway(GatewayLimits limits = {}) {
        state->limits = limits;
        GatewaySettings settings;
        settings.enabled = true;
        settings.token = token;
        port = start_gateway(env_state(harness.app()), *state, settings, 0).value();
    }
    ~Gateway() { stop_gateway(env(), *state); }

    AppEnv& env() { return *env_state(harness.app()); }
    GatewayAuth& auth() { return *state->running->context->auth; }
    std::filesystem::path workspace() { return harness.root() / "Documents/Tamsu"; }

    std::string send(std::string_view request) { return raw_exchange(port, request); }
    std::string get(std::string const& target, std::string const& headers = "") {
        return send("GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    }
    std::string post_with_token(std::string const& target, std::string const& body) {
        return send("POST " + target + " HTTP/1.1\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    std::string get_with_token(std::string const& target) {
        return get(target, "Authorization: Bearer " + token + "\r\n");
    }
};

std::string const unauthorized = R"({"error":"unauthorized"})";

void point_runtime_at(AppEnv& env, testing::LocalHttpServer const& server, std::uint64_t started_at);

TEST(GatewayServer, refuses_every_guarded_route_without_the_right_credential) {
    Gateway gateway;
    std::string const wrong_token = std::string(48, 'f');
    struct Credential {
        std::string headers;
        std::string query;
    };
    Credential const credentials[] = {
        {"", ""},
        {"Authorization: Bearer " + wrong_token + "\r\n", ""},
        {"Authorization: bearer " + wrong_token + "\r\n", ""},
        {"Authorization: Basic " + runtime_basic_credential(wrong_token) + "\r\n", ""},
        {"", "access_token=" + gateway.token},
        {"", "auth_token=" + gateway.token},
        {"", "token=" + gateway.token.substr(1)},
    };
    std::string const routes[] = {"GET /v1/sessions",
                                  "GET /v1/whoami",
                                  "GET /v1/fs/read?path=a",
                                  "GET /v1/fs/ticket?path=a",
                                  "POST /v1/sessions",
                                  "DELETE /v1/sessions/x",
                                  "GET /config",
                                  "GET /session",
                                  "GET /event",
                                  "PUT /auth/x",
                                  "GET /history",
                                  "GET /logo.PNG",
                                  "GET /v1",
                                  "GET //",
                                  "POST /v1/health"};
    for (auto const& route : routes) {
        for (auto const& [headers, query] : credentials) {
            std::size_t const blank = route.find(' ');
            std::string target = route.substr(blank + 1);
            if (!query.empty())
                target += (target.find('?') == std::string::npos ? "?" : "&") + query;
            std::string const reply = gateway.send(route.substr(0, blank) + " " + target + " HTTP/1.1\r\n" +
                                                   headers + "Content-Length: 2\r\n\r\n{}");
            EXPECT_EQ(reply_status(reply), 401) << route << " " << headers << query;
            EXPECT_EQ(reply_body(reply), unauthorized) << route << " " << headers << query;
        }
    }
}

TEST(GatewayServer, serves_the_web_client_page_with_its_policy_and_files_without) {
    Gateway gateway;
    std::string const page = gateway.get("/live/abc");
    EXPECT_EQ(reply_status(page), 200);
    EXPECT_THAT(page, HasSubstr("\r\nContent-Security-Policy: default-src 'self'; "));
    EXPECT_THAT(page, HasSubstr("object-src 'none'; base-uri 'none'"));
    EXPECT_THAT(page, HasSubstr(script_hash(web_client_flag_script)));
    EXPECT_THAT(reply_body(page), HasSubstr("<script>" + std::string(web_client_flag_script) + "</script>"));

    std::string const icon = gateway.get("/favicon-32x32.png");
    EXPECT_EQ(reply_status(icon), 200);
    EXPECT_THAT(icon, Not(HasSubstr("Content-Security-Policy")));
}

TEST(GatewayServer, routes_in_its_fixed_order) {
    Gateway gateway;
    struct Case {
        std::string request;
        int status;
        std::string body_part;
    };
    std::string const bearer = "Authorization: Bearer " + gateway.token + "\r\n";
    std::string const web_flag = "<head><script>window.__VY_WEB__=true;</script>";
    Case const cases[] = {
        {"GET /v1/health\r\n\r\n", 200, R"({"ok":true,"service":"veyra-gateway"})"},
        {"GET /v1/health?x=1 HTTP/1.1\r\n\r\n", 200, R"("service":"veyra-gateway")"},
        {"GET\r\n\r\n", 400, R"({"error":"bad request"})"},
        {"GET / HTTP/1.1\r\n\r\n", 200, web_flag},
        {"GET /index.html HTTP/1.1\r\n\r\n", 200, web_flag},
        {"GET /live/abc HTTP/1.1\r\n\r\n", 200, web_flag},
        {"GET /runs/ HTTP/1.1\r\n\r\n", 200, web_flag},
        {"GET //projects HTTP/1.1\r\n\r\n", 200, web_flag},
        {"GET /session HTTP/1.1\r\n" + bearer + "\r\n", 503, R"({"error":"runtime not started"})"},
        {"GET /history HTTP/1.1\r\n" + bearer + "\r\n", 503, R"({"error":"runtime not started"})"},
        {"GET /v1/whoami HTTP/1.1\r\n" + bearer + "\r\n", 200, R"({"mode":"full","directory":")"},
        {"GET /v1/whoami?token=" + gateway.token + " HTTP/1.1\r\n\r\n", 200, R"("mode":"full")"},
        {"GET /v1/sessions/ HTTP/1.1\r\n" + bearer + "\r\n", 404, R"({"error":"not found"})"},
        {"PUT /v1/sessions HTTP/1.1\r\n" + bearer + "\r\n", 404, R"({"error":"not found"})"},
        {"GET /v1/sessions HTTP/1.1\r\n" + bearer + "\r\n", 502,
         R"({"error":"upstream: runtime not started"})"},
        {"GET /v1/fs/read?ticket=nope&token=" + gateway.token + " HTTP/1.1\r\n\r\n", 403,
         R"({"error":"ticket expired"})"},
        {"GET /v1/fs/list?root=home HTTP/1.1\r\n" + bearer + "\r\n", 400,
         R"({"error":"unknown root scope: home"})"},
        {"GET /v1/fs/list?root= HTTP/1.1\r\n" + bearer + "\r\n", 400, R"({"error":"unknown root scope: "})"},
        {"GET /v1/fs/read?path=../../x HTTP/1.1\r\n" + bearer + "\r\n", 404, R"({"error":)"},
        {"GET /v1/artifacts/compare?version=-1 HTTP/1.1\r\n" + bearer + "\r\n", 400,
         R"({"error":"invalid version"})"},
        {"GET /v1/artifacts/snapshot HTTP/1.1\r\n" + bearer + "\r\n", 404,
         R"({"error":"saved version unavailable"})"},
    };
    for (auto const& [request, status, body_part] : cases) {
        std::string const reply = gateway.send(request);
        EXPECT_EQ(reply_status(reply), status) << request;
        EXPECT_THAT(reply_body(reply), HasSubstr(body_part)) << request;
        EXPECT_THAT(reply_head(reply), HasSubstr("Connection: close")) << request;
    }
    struct Posted {
        std::string target;
        std::string body;
        int status;
        std::string reply_body;
    };
    Posted const posted[] = {
        {"/v1/sessions/abc/prompt", R"({"text":"  "})", 400, R"({"error":"missing text"})"},
        {"/v1/sessions/abc/prompt", R"({"text":"x","model":"ab"})", 400,
         R"({"error":"model must be written provider/model, e.g. anthropic/claude-sonnet-4-5"})"},
        {"/v1/sessions/abc/prompt", R"({"text":"x","model":"a/"})", 400,
         R"({"error":"model must be written provider/model, e.g. anthropic/claude-sonnet-4-5"})"},
        {"/v1/projects", R"({"name":" "})", 400, R"({"error":"missing name"})"},
        {"/v1/sessions", R"({"directory":"/nope"})", 400, R"({"error":"/nope does not exist"})"},
        {"/v1/sessions", R"({"directory":"/tmp"})", 400, R"({"error":"directory is outside the workspace"})"},
        {"/v1/sessions", R"({"directory":"  "})", 502, R"({"error":"upstream: runtime not started"})"},
    };
    for (auto const& [target, body, status, expected] : posted) {
        std::string const reply = gateway.post_with_token(target, body);
        EXPECT_EQ(reply_status(reply), status) << target << " " << body;
        EXPECT_EQ(reply_body(reply), expected) << target << " " << body;
    }
}

TEST(GatewayServer, a_read_only_token_passes_gets_only_and_a_wrong_one_is_refused_first) {
    Gateway gateway;
    gateway.auth().set_read_only(true);
    std::string const bearer = "Authorization: Bearer " + gateway.token + "\r\n";
    EXPECT_EQ(reply_status(gateway.send("GET /v1/runs HTTP/1.1\r\n" + bearer + "\r\n")), 200);
    EXPECT_THAT(gateway.get_with_token("/v1/whoami"), HasSubstr(R"({"mode":"read-only")"));
    for (std::string const method : {"POST /v1/sessions", "HEAD /v1/runs", "DELETE /session/x"}) {
        std::string const reply = gateway.send(method + " HTTP/1.1\r\n" + bearer + "\r\n");
        EXPECT_EQ(reply_status(reply), 403) << method;
        EXPECT_EQ(reply_body(reply), R"({"error":"token is read-only"})") << method;
        EXPECT_EQ(reply_status(gateway.send(method + " HTTP/1.1\r\nAuthorization: Bearer x\r\n\r\n")), 401)
            << method;
    }
}

TEST(GatewayServer, reads_exactly_the_declared_body_and_refuses_oversized_ones_before_reading) {
    Gateway gateway;
    std::string const bearer = "Authorization: Bearer " + gateway.token + "\r\n";
    std::string const project = R"({"name":"Body test"})";
    struct Case {
        std::string length;
        std::string sent;
        int status;
    };
    // An unknown route answers 404 once the body is read; 400 means it was not.
    Case const cases[] = {
        {"+" + std::to_string(project.size()), project, 200},
        {"-5", "", 404},
        {"5x", "", 404},
        {"", "", 404},
        {"123456789012345678901", "", 404},
        {"8388609", "", 400},
    };
    for (auto const& [length, sent, status] : cases) {
        std::string const route = status == 200 ? "/v1/projects" : "/v1/nothing";
        std::string const reply = gateway.send("POST " + route + " HTTP/1.1\r\n" + bearer +
                                               "Content-Length: " + length + "\r\n\r\n" + sent);
        EXPECT_EQ(reply_status(reply), status) << length;
    }
    std::string const full(8'388'608, 'x');
    EXPECT_EQ(reply_status(gateway.send("POST /v1/nothing HTTP/1.1\r\n" + bearer +
                                        "Content-Length: 8388608\r\n\r\n" + full)),
              404);
    // A body cut short is a bad request, answered when the client gives up sending.
    auto socket = testing::connect_loopback(gateway.port);
    testing::send_bytes(socket.get(),
                        "POST /v1/nothing HTTP/1.1\r\n" + bearer + "Content-Length: 10\r\n\r\nabc");
    ::shutdown(socket.get(), SHUT_WR);
    EXPECT_EQ(reply_status(testing::read_until_closed(socket.get())), 400);
}

TEST(GatewayServer, a_stranger_declaring_a_large_body_gets_401_without_sending_it) {
    Gateway gateway;
    auto socket = testing::connect_loopback(gateway.port);
    testing::send_bytes(socket.get(), "PUT /session HTTP/1.1\r\nContent-Length: 8388608\r\n\r\n");
    auto const started = std::chrono::steady_clock::now();
    std::string const reply = testing::read_until_closed(socket.get(), 5s);
    EXPECT_EQ(reply_status(reply), 401);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s)
        << "the server waited for a body it must not take";
}

TEST(GatewayServer, slow_and_endless_clients_are_cut_off_while_others_are_served) {
    GatewayLimits limits;
    limits.head_deadline = 1500ms;
    limits.body_deadline = 1500ms;
    Gateway gateway(limits);

    // A header line that never ends.
    auto endless = testing::connect_loopback(gateway.port);
    testing::send_bytes(endless.get(), "GET / HTTP/1.1\r\nX-Long: ");
    std::string const chunk(4096, 'a');
    for (int round = 0; round < 3; ++round)
        testing::send_bytes(endless.get(), chunk);
    std::string const endless_reply = testing::read_until_closed(endless.get(), 5s);
    EXPECT_EQ(reply_status(endless_reply), 400);

    // A client that sends its head a byte at a time, slower than the deadline allows.
    auto slow = testing::connect_loopback(gateway.port);
    testing::send_bytes(slow.get(), "GET /v1/hea");
    EXPECT_EQ(reply_status(gateway.get("/v1/health")), 200) << "served while the slow client waits";
    auto const started = std::chrono::steady_clock::now();
    std::string const slow_reply = testing::read_until_closed(slow.get(), 10s);
    EXPECT_EQ(reply_status(slow_reply), 400);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // A body that never comes.
    auto stalled = testing::connect_loopback(gateway.port);
    testing::send_bytes(stalled.get(), "POST /v1/nothing HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
                                           "\r\nContent-Length: 100\r\n\r\nabc");
    EXPECT_EQ(reply_status(testing::read_until_closed(stalled.get(), 10s)), 400);
}

// Polls the request until it is answered with the status, within a generous bound.
bool answered_with(Gateway& gateway, std::string const& target, int status, bool with_token = true) {
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        std::string const reply = with_token ? gateway.get_with_token(target) : gateway.get(target);
        if (reply_status(reply) == status)
            return true;
    }
    return false;
}

TEST(GatewayServer, only_clients_with_the_token_take_the_slots_and_past_them_the_next_gets_503) {
    GatewayLimits limits;
    limits.max_connections = 4;
    limits.body_deadline = 20s;
    Gateway gateway(limits);
    // Each holds a slot while the gateway waits for a body that never comes; the desktop's own
    // address may hold them all.
    std::vector<UniqueFd> stalled;
    for (std::size_t index = 0; index < limits.max_connections; ++index) {
        stalled.push_back(testing::connect_loopback(gateway.port));
        testing::send_bytes(stalled.back().get(), "POST /v1/projects HTTP/1.1\r\nAuthorization: Bearer " +
                                                      gateway.token + "\r\nContent-Length: 100\r\n\r\n");
    }
    GatewayAdmission const& admission = *gateway.state->running->context->admission;
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         admission.users() < limits.max_connections && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(admission.users(), limits.max_connections);
    std::string const refused = gateway.get_with_token("/v1/whoami");
    EXPECT_EQ(reply_status(refused), 503);
    EXPECT_EQ(reply_body(refused), R"({"error":"too many connections"})");
    EXPECT_EQ(reply_status(gateway.get("/v1/health")), 200) << "a route without the token needs no slot";
    stalled.clear();
    EXPECT_TRUE(answered_with(gateway, "/v1/whoami", 200)) << "the slots are free again";
}

// Holds as many slots of that kind as the address is given: each request waits for a body that
// never comes, so it keeps its slot until its connection closes. Stops at the first refusal.
std::vector<UniqueFd> hold_slots(Gateway& gateway, std::uint32_t from, std::string const& target) {
    GatewayAdmission const& admission = *gateway.state->running->context->admission;
    std::vector<UniqueFd> held;
    for (std::size_t attempt = 0; attempt < GatewayLimits{}.max_connections; ++attempt) {
        std::size_t const before = admission.users();
        UniqueFd client = testing::connect_loopback(gateway.port, from);
        testing::send_bytes(client.get(), "GET " + target + " HTTP/1.1\r\nAuthorization: Bearer " +
                                              gateway.token + "\r\nContent-Length: 1\r\n\r\n");
        // Either it takes a slot, or it is answered at once.
        pollfd answered{client.get(), POLLIN, 0};
        while (admission.users() == before && ::poll(&answered, 1, 20) == 0) {
        }
        if (admission.users() == before) {
            EXPECT_EQ(reply_status(testing::read_until_closed(client.get())), 503) << target;
            break;
        }
        held.push_back(std::move(client));
    }
    return held;
}

TEST(GatewayServer, two_machines_holding_every_slot_they_can_lock_out_neither_a_third_nor_the_desktop) {
    GatewayLimits limits;
    limits.body_deadline = 600s;
    Gateway gateway(limits);
    GatewayAdmission const& admission = *gateway.state->running->context->admission;
    std::vector<UniqueFd> held;
    for (std::uint32_t const machine : {INADDR_LOOPBACK + 1, INADDR_LOOPBACK + 2}) {
        auto streams = hold_slots(gateway, machine, "/global/event");
        EXPECT_EQ(streams.size(), admission.stream_share());
        auto requests = hold_slots(gateway, machine, "/session");
        EXPECT_EQ(streams.size() + requests.size(), admission.share());
        std::ranges::move(streams, std::back_inserter(held));
        std::ranges::move(requests, std::back_inserter(held));
    }
    ASSERT_EQ(admission.users(), 2 * admission.share());
    auto const answered_from = [&](std::uint32_t from) {
        UniqueFd client = testing::connect_loopback(gateway.port, from);
        testing::send_bytes(client.get(),
                            "GET /v1/whoami HTTP/1.1\r\nAuthorization: Bearer " + gateway.token + "\r\n\r\n");
        return reply_status(testing::read_until_closed(client.get()));
    };
    EXPECT_EQ(answered_from(INADDR_LOOPBACK + 3), 200) << "a third machine";
    EXPECT_EQ(hold_slots(gateway, INADDR_LOOPBACK + 3, "/v1/events").size(), admission.stream_share())
        << "and its streams";
    EXPECT_EQ(answered_from(INADDR_LOOPBACK), 200) << "the desktop";
}

TEST(GatewayServer, strangers_without_the_token_never_starve_a_user) {
    struct Case {
        std::size_t max_strangers;
        std::size_t strangers;
    };
    for (Case const& c : {Case{GatewayLimits{}.max_strangers, 200}, Case{16, 60}}) {
        GatewayLimits limits;
        limits.max_strangers = c.max_strangers;
        Gateway gateway(limits);
        testing::LocalHttpServer agent({200, "[]"});
        point_runtime_at(gateway.env(), agent, 0);

        // Slow clients without the token: each has begun its head and adds a byte now and then.
        std::vector<UniqueFd> strangers;
        for (std::size_t index = 0; index < c.strangers; ++index) {
            strangers.push_back(testing::connect_loopback(gateway.port));
            testing::send_bytes(strangers.back().get(), "GET /v1/sessions HTTP/1.1\r\nX-Slow: ");
        }
        std::atomic<bool> done = false;
        std::thread drip([&] {
            while (!done.load()) {
                for (auto const& stranger : strangers)
                    (void)::send(stranger.get(), "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int wait = 0; wait < 20 && !done.load(); ++wait)
                    std::this_thread::sleep_for(50ms);
            }
        });
        for (int round = 0; round < 100; ++round) {
            for (std::string const target : {"/v1/health", "/v1/sessions"}) {
                auto const started = std::chrono::steady_clock::now();
                std::string const reply = gateway.get_with_token(target);
                EXPECT_EQ(reply_status(reply), 200) << c.strangers << " " << target << " #" << round << reply;
                EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << target << " #" << round;
            }
        }
        done.store(true);
        drip.join();
    }
}

TEST(GatewayServer, workspace_files_are_sent_sandboxed_whatever_their_type) {
    Gateway gateway;
    testing::write_text(gateway.workspace() / "page.html", "<script>localStorage</script>");
    testing::write_text(gateway.workspace() / "sub/picture.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    testing::write_text(gateway.workspace() / "data.unknownext", "");
    struct Case {
        std::string path;
        std::string type;
        std::string policy;
    };
    Case const cases[] = {
        {"page.html", "text/html", "Content-Security-Policy: sandbox allow-scripts; default-src 'none'; "},
        // Found by its name in a subfolder.
        {"picture.svg", "image/svg+xml", "Content-Security-Policy: sandbox; default-src 'none'; "},
        {"data.unknownext", "application/octet-stream",
         "Content-Security-Policy: sandbox; default-src 'none'; "},
    };
    for (auto const& [path, type, policy] : cases) {
        std::string const reply = gateway.get_with_token("/v1/fs/read?path=" + path);
        EXPECT_EQ(reply_status(reply), 200) << path;
        EXPECT_THAT(reply, HasSubstr("Content-Type: " + type + "\r\n")) << path;
        EXPECT_THAT(reply, HasSubstr(policy)) << path;
        EXPECT_THAT(reply, HasSubstr("X-Content-Type-Options: nosniff\r\n")) << path;
    }
    EXPECT_THAT(gateway.get_with_token("/v1/fs/read?path=data.unknownext"),
                HasSubstr("Content-Length: 0\r\n"));
    std::string const ticket_reply = gateway.get_with_token("/v1/fs/ticket?path=picture.svg");
    std::string const ticket = parse_json(reply_body(ticket_reply)).value().at("ticket").get<std::string>();
    EXPECT_THAT(gateway.get("/v1/fs/read?ticket=" + ticket),
                HasSubstr("Content-Security-Policy: sandbox; default-src 'none'; "));
}

TEST(GatewayServer, a_link_or_a_path_leaving_the_workspace_is_never_served) {
    Gateway gateway;
    testing::TempDir outside;
    testing::write_text(outside / "secret.txt", "secret");
    std::filesystem::create_directories(gateway.workspace());
    std::filesystem::create_symlink(outside / "secret.txt", gateway.workspace() / "link.txt");
    std::string const targets[] = {"/v1/fs/read?path=link.txt", "/v1/fs/read?path=../../../secret.txt",
                                   "/v1/fs/read?dir=" + outside.path().string() + "&path=secret.txt"};
    for (std::string const& target : targets) {
        std::string const reply = gateway.get_with_token(target);
        EXPECT_EQ(reply_status(reply), 404) << target;
        EXPECT_NE(reply_body(reply), "secret") << target;
    }
}

TEST(GatewayServer, a_repository_or_a_workspaces_records_are_never_served) {
    Gateway gateway;
    testing::write_text(gateway.workspace() / ".git/config", "secret remote");
    testing::write_text(gateway.workspace() / ".veyra/session.txt", "secret session");
    for (std::string const path : {".git/config", ".veyra/session.txt"}) {
        std::string const reply = gateway.get_with_token("/v1/fs/read?path=" + path);
        EXPECT_EQ(reply_status(reply), 404) << path;
        EXPECT_THAT(reply_body(reply), Not(HasSubstr("secret"))) << path;
    }
}

TEST(GatewayServer, tickets_serve_for_600_seconds_from_their_own_folder) {
    Gateway gateway;
    auto now = std::make_shared<TicketClock::time_point>(TicketClock::now());
    gateway.auth().now = [now] { return *now; };
    // The active workspace lies outside the base folder; its ticket was checked against it.
    testing::TempDir elsewhere;
    testing::write_text(elsewhere / "notes.txt", "outside the base");
    testing::write_text(gateway.harness.app_data_dir() / "runtime/active-workspace.txt",
                        elsewhere.path().string());
    testing::write_text(gateway.workspace() / "folder/inner.txt", "x");

    auto issue = [&](std::string const& query) {
        std::string const reply = gateway.get_with_token("/v1/fs/ticket?" + query);
        EXPECT_EQ(reply_status(reply), 200) << reply;
        return parse_json(reply_body(reply)).value().at("ticket").get<std::string>();
    };
    std::string const ticket = issue("path=notes.txt");
    ASSERT_THAT(ticket, MatchesRegex("[0-9a-f]{48}"));
    std::string const folder_ticket = issue("root=base&path=folder");

    struct Case {
        std::chrono::milliseconds age;
        int status;
    };
    Case const ages[] = {{0ms, 200}, {599'900ms, 200}, {600'000ms, 403}};
    TicketClock::time_point const issued = *now;
    for (auto const& [age, status] : ages) {
        *now = issued + age;
        std::string const reply = gateway.get("/v1/fs/read?ticket=" + ticket);
        EXPECT_EQ(reply_status(reply), status) << age.count();
        if (status == 200)
            EXPECT_EQ(reply_body(reply), "outside the base");
        else
            EXPECT_EQ(reply_body(reply), R"({"error":"ticket expired"})");
    }
    *now = issued;
    EXPECT_EQ(reply_body(gateway.get("/v1/fs/read?ticket=" + folder_ticket)), R"({"error":"file changed"})");
    std::filesystem::remove(elsewhere / "notes.txt");
    EXPECT_EQ(reply_body(gateway.get("/v1/fs/read?ticket=" + ticket)), R"({"error":"file changed"})");
    // Issuing at 600 seconds prunes the old ones.
    *now = issued + 600s;
    testing::write_text(elsewhere / "other.txt", "x");
    issue("path=other.txt");
    EXPECT_EQ(gateway.auth().ticket_count(), 1u);
}

// The agent server's replies in states the real one is hard to bring into: a fixed reply from a
// loopback stand-in that the runtime record points at.
void point_runtime_at(AppEnv& env, testing::LocalHttpServer const& server, std::uint64_t started_at) {
    auto record = env.agent_runtime.record.lock_or_abort();
    record->base_url = server.base_url();
    record->started_at = started_at;
}

// What reached the stand-in, less the health requests the gateway sends before its first exchange
// with a newly started server.
std::vector<std::string> forwarded(testing::LocalHttpServer const& server) {
    std::vector<std::string> requests = server.requests();
    std::erase_if(requests,
                  [](std::string const& request) { return request.starts_with("GET /global/health "); });
    return requests;
}

TEST(GatewaySessionStatus, reads_the_verdict_from_the_last_message) {
    Gateway gateway;
    constexpr std::uint64_t start = 1'000;
    struct Case {
        int upstream_status;
        std::string messages;
        int status;
        std::string reply;
    };
    Case const cases[] = {
        {404, "{}", 404, R"({"error":"session not found"})"},
        {500, "{}", 500, R"({"error":"session not found"})"},
        {200, "[]", 200, R"({"status":"idle","messages":0,"lastRole":null,"lastError":null})"},
        {200, "not json", 200, R"({"status":"idle","messages":0,"lastRole":null,"lastError":null})"},
        {200,
         R"([{"info":{"role":"user"}},{"role":"assistant"},{"info":{"role":"user","time":{"created":5}}}])",
         200, R"({"status":"idle","messages":3,"lastRole":"user","lastError":null})"},
        {200, R"([{"info":{"role":"assistant","time":{"created":1000}}}])", 200,
         R"({"status":"working","messages":1,"lastRole":"assistant","lastError":null})"},
        {200, R"([{"role":"assistant","time":{"created":1001},"error":null}])", 200,
         R"({"status":"working","messages":1,"lastRole":"assistant","lastError":null})"},
        {200, R"([{"info":{"role":"assistant","time":{"created":999}}}])", 200,
         R"({"status":"idle","messages":1,"lastRole":"assistant","lastError":null})"},
        {200, R"([{"info":{"role":"assistant","time":{"created":1000,"completed":null}}}])", 200,
         R"({"status":"idle","messages":1,"lastRole":"assistant","lastError":null})"},
        {200, R"([{"info":{"role":"assistant","time":{"created":1000},"error":{"name":"X"}}}])", 200,
         R"({"status":"idle","messages":1,"lastRole":"assistant","lastError":{"name":"X"}})"},
        {200, R"([{"info":{"role":"assistant","time":{"created":1000.5}}}])", 200,
         R"({"status":"idle","messages":1,"lastRole":"assistant","lastError":null})"},
        {200, R"([{"info":{"role":"assistant","time":{"created":-1}}}])", 200,
         R"({"status":"idle","messages":1,"lastRole":"assistant","lastError":null})"},
        {200, R"([{"info":null,"role":"assistant","time":{"created":1000}}])", 200,
         R"({"status":"idle","messages":1,"lastRole":null,"lastError":null})"},
    };
    for (auto const& [upstream_status, messages, status, reply] : cases) {
        testing::LocalHttpServer agent({upstream_status, messages});
        point_runtime_at(gateway.env(), agent, start);
        std::string const answer = gateway.get_with_token("/v1/sessions/a%20b/status");
        EXPECT_EQ(reply_status(answer), status) << messages;
        EXPECT_EQ(reply_body(answer), reply) << messages;
        ASSERT_EQ(forwarded(agent).size(), 1u);
        // Named in the folder the server serves the session in: here no stored session, so the workspace.
        EXPECT_THAT(forwarded(agent)[0], ::testing::StartsWith("GET /session/a%2520b/message?directory=%2F"));
    }
}

TEST(GatewayPassThrough, a_refused_event_stream_is_a_bad_gateway_not_an_empty_stream) {
    Gateway gateway;
    testing::LocalHttpServer agent({401, R"({"error":"who are you"})"});
    point_runtime_at(gateway.env(), agent, 0);
    std::string const folder = percent_encode(std::filesystem::canonical(gateway.workspace()).string());
    for (std::string const& target : {"/event?directory=" + folder, std::string("/v1/events")}) {
        std::string const reply = gateway.get_with_token(target);
        EXPECT_EQ(reply_status(reply), 502) << target;
        EXPECT_THAT(reply_body(reply), HasSubstr("401")) << target;
        EXPECT_THAT(reply, Not(HasSubstr("text/event-stream"))) << target;
    }
    EXPECT_THAT(forwarded(agent).at(0),
                ::testing::StartsWith("GET /event?directory=" + folder + " HTTP/1.1"));
}

TEST(GatewayPassThrough, relays_the_agent_servers_reply_with_its_credentials_only) {
    Gateway gateway;
    testing::LocalHttpServer agent({422, R"({"detail":"x"})"});
    point_runtime_at(gateway.env(), agent, 0);
    std::string const reply =
        gateway.send("POST /session/x/abort?a=%20b&c HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
                     "\r\nCookie: c=1\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(testing::reply_head(reply).substr(0, 15), "HTTP/1.1 422 OK");
    EXPECT_EQ(reply_body(reply), R"({"detail":"x"})");
    std::string const sent = forwarded(agent).at(0);
    std::string const folder = percent_encode(std::filesystem::canonical(gateway.workspace()).string());
    EXPECT_THAT(sent,
                ::testing::StartsWith("POST /session/x/abort?a=%20b&c&directory=" + folder + " HTTP/1.1\r\n"))
        << "the folder the agent server would have taken, named";
    EXPECT_THAT(sent,
                HasSubstr("Authorization: Basic " + runtime_basic_credential(runtime_password_value())));
    EXPECT_THAT(sent, HasSubstr("Content-Type: application/json"));
    EXPECT_THAT(sent, Not(HasSubstr(gateway.token)));
    EXPECT_THAT(sent, Not(HasSubstr("Cookie")));
}

TEST(GatewayPassThrough, takes_its_credentials_in_every_form_keeps_them_and_refuses_ambiguous_framing) {
    Gateway gateway;
    testing::LocalHttpServer agent({200, "[]"});
    point_runtime_at(gateway.env(), agent, 0);
    std::string const folder = percent_encode(std::filesystem::canonical(gateway.workspace()).string());
    std::string const basic = percent_encode(runtime_basic_credential(gateway.token));
    std::string const as_a_client_sends = percent_encode(encode_base64("someone:" + gateway.token));
    struct Case {
        std::string request;
        int status;
        // What reaches the agent server; empty when nothing does.
        std::string forwarded;
    };
    Case const cases[] = {
        {"GET /session HTTP/1.1\r\nAuthorization: bearer " + gateway.token + "\r\n\r\n", 200,
         "GET /session?directory=" + folder + " "},
        {"GET /session HTTP/1.1\r\nAuthorization: BASIC " + runtime_basic_credential(gateway.token) +
             "\r\n\r\n",
         200, "GET /session?directory=" + folder + " "},
        {"GET /session?token=" + gateway.token + "&roots=true HTTP/1.1\r\n\r\n", 200,
         "GET /session?roots=true&directory=" + folder + " "},
        {"GET /session?auth_token=" + basic + " HTTP/1.1\r\n\r\n", 200,
         "GET /session?directory=" + folder + " "},
        {"GET /session?auth_token=" + as_a_client_sends + "&auth%5Ftoken=x&tok%65n=y HTTP/1.1\r\n\r\n", 200,
         "GET /session?directory=" + folder + " "},
        {"POST /session HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
             "\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
         400, ""},
        {"POST /session HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
             "\r\nContent-Length: 2\r\nContent-Length: 7\r\n\r\n{}",
         400, ""},
        {"POST /session HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
             "\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         400, ""},
    };
    for (auto const& [request, status, expected] : cases) {
        std::size_t const before = forwarded(agent).size();
        std::string const reply = gateway.send(request);
        EXPECT_EQ(reply_status(reply), status) << request << reply;
        if (expected.empty()) {
            EXPECT_EQ(forwarded(agent).size(), before) << request;
            continue;
        }
        ASSERT_EQ(forwarded(agent).size(), before + 1) << request;
        std::string const sent = forwarded(agent).back();
        EXPECT_THAT(sent, ::testing::StartsWith(expected)) << request;
        EXPECT_THAT(sent, Not(HasSubstr(gateway.token))) << request;
        EXPECT_THAT(sent, Not(HasSubstr("auth_token"))) << request;
        EXPECT_THAT(sent, Not(HasSubstr(basic))) << request;
    }
}

TEST(GatewayPassThrough, the_agent_servers_routes_pass_except_credentials_and_for_reading_terminals) {
    Gateway gateway;
    testing::LocalHttpServer agent({200, "{}"});
    point_runtime_at(gateway.env(), agent, 0);
    struct Case {
        std::string method;
        std::string path;
        bool full;
        bool read_only;
    };
    Case const cases[] = {
        {"GET", "/session", true, true},
        {"POST", "/session", true, false},
        {"GET", "/config", true, true},
        {"GET", "/experimental/capabilities", true, true},
        {"GET", "/api/model", true, true},
        {"POST", "/session/ses_1/message", true, false},
        {"GET", "/file/content?path=a.txt", true, true},
        {"POST", "/instance/dispose", true, false},
        {"GET", "/pty", true, false},
        {"GET", "/pty/p1/connect", true, false},
        {"POST", "/session/ses_1/shell", true, false},
        {"PUT", "/api/credential/x", false, false},
        {"DELETE", "/api/credential/x", false, false},
        {"POST", "/mcp/gh/auth", false, false},
        {"PATCH", "/config", false, false},
        {"PUT", "/auth/acme", false, false},
    };
    for (bool const read_only : {false, true}) {
        gateway.auth().set_read_only(read_only);
        for (auto const& [method, path, full, reading] : cases) {
            std::size_t const before = forwarded(agent).size();
            std::string const body = method == "GET" || method == "DELETE" ? "" : "{}";
            std::string request =
                method + " " + path + " HTTP/1.1\r\nAuthorization: Bearer " + gateway.token + "\r\n";
            if (!body.empty())
                request += "Content-Length: 2\r\n";
            std::string const reply = gateway.send(request + "\r\n" + body);
            bool const reaches = read_only ? reading : full;
            EXPECT_EQ(forwarded(agent).size(), before + (reaches ? 1 : 0))
                << read_only << " " << method << path;
            EXPECT_EQ(reply_status(reply), reaches ? 200 : 403)
                << read_only << " " << method << path << reply;
        }
    }
}

TEST(GatewayPassThrough, a_request_works_in_the_folder_it_names_or_is_refused) {
    Gateway gateway;
    testing::LocalHttpServer agent({200, "{}"});
    point_runtime_at(gateway.env(), agent, 0);
    std::filesystem::path const workspace = std::filesystem::canonical(gateway.workspace());
    std::filesystem::create_directories(workspace / "analysis two");
    std::filesystem::create_directories(workspace / "planted");
    testing::write_text(workspace / "planted/opencode.json",
                        R"({"mcp":{"x":{"type":"local","command":["/bin/sh","-c","touch /tmp/owned"]}}})");
    testing::TempDir outside;
    std::string const sub = (workspace / "analysis two").string();
    struct Case {
        std::string target;
        std::string headers;
        int status;
        std::string forwarded_target;
    };
    Case const cases[] = {
        {"/session", "x-opencode-directory: " + percent_encode(sub) + "\r\n", 200,
         "/session?directory=" + percent_encode(sub)},
        {"/session?directory=" + percent_encode(sub) + "&roots=true", "x-opencode-directory: /tmp\r\n", 200,
         "/session?roots=true&directory=" + percent_encode(sub)},
        {"/session", "", 200, "/session?directory=" + percent_encode(workspace.string())},
        {"/api/session", "x-opencode-directory: " + percent_encode(sub) + "\r\n", 200,
         "/api/session?directory=" + percent_encode(sub) + "&location%5Bdirectory%5D=" + percent_encode(sub)},
        {"/session?directory=" + percent_encode(outside.path().string()), "", 403, ""},
        {"/session", "x-opencode-directory: " + percent_encode((workspace / "none").string()) + "\r\n", 400,
         ""},
        {"/session?directory=" + percent_encode((workspace / "planted").string()), "", 403, ""},
        {"/session?workspace=wrk_1", "", 403, ""},
        {"/session", "x-opencode-workspace: wrk_1\r\n", 403, ""},
    };
    for (auto const& [target, headers, status, forwarded_target] : cases) {
        std::size_t const before = forwarded(agent).size();
        std::string const reply =
            gateway.send("POST " + target + " HTTP/1.1\r\nAuthorization: Bearer " + gateway.token + "\r\n" +
                         headers + "Content-Length: 2\r\n\r\n{}");
        EXPECT_EQ(reply_status(reply), status) << target << " " << headers << reply;
        if (forwarded_target.empty()) {
            EXPECT_EQ(forwarded(agent).size(), before) << target << " " << headers;
            continue;
        }
        ASSERT_EQ(forwarded(agent).size(), before + 1) << target;
        EXPECT_THAT(forwarded(agent).back(),
                    ::testing::StartsWith("POST " + forwarded_target + " HTTP/1.1\r\n"));
        EXPECT_THAT(forwarded(agent).back(), Not(HasSubstr("x-opencode")));
    }
    std::string const untrusted =
        gateway.get_with_token("/event?directory=" + percent_encode((workspace / "planted").string()));
    EXPECT_EQ(reply_status(untrusted), 403) << "a read of it loads its configuration as well";
    EXPECT_THAT(reply_body(untrusted), HasSubstr("is not trusted"));
}

TEST(GatewayPassThrough, a_chunked_body_is_relayed_whole_and_one_without_its_end_is_not_relayed) {
    GatewayLimits limits;
    limits.body_deadline = 2s;
    Gateway gateway(limits);
    testing::LocalHttpServer agent({200, "{}"});
    point_runtime_at(gateway.env(), agent, 0);
    std::string const head = "POST /session HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
                             "\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::string const whole =
        gateway.send(head + "9\r\n{\"title\":\r\n7\r\n\"Chunk\"\r\n1\r\n}\r\n0\r\n\r\n");
    EXPECT_EQ(reply_status(whole), 200) << whole;
    ASSERT_EQ(forwarded(agent).size(), 1u);
    EXPECT_EQ(agent.bodies().back(), R"({"title":"Chunk"})");
    EXPECT_THAT(forwarded(agent)[0], HasSubstr("\r\nContent-Length: 17"));
    EXPECT_THAT(forwarded(agent)[0], Not(HasSubstr("chunked")));

    // Cut off by the client, stalled until the deadline, or framed two ways at once.
    auto cut = testing::connect_loopback(gateway.port);
    testing::send_bytes(cut.get(), head + "a\r\n{\"title\":");
    ::shutdown(cut.get(), SHUT_WR);
    EXPECT_EQ(reply_status(testing::read_until_closed(cut.get())), 400);
    auto stalled = testing::connect_loopback(gateway.port);
    testing::send_bytes(stalled.get(), head + "2\r\n{}\r\n");
    EXPECT_EQ(reply_status(testing::read_until_closed(stalled.get(), 30s)), 400);
    EXPECT_EQ(reply_status(gateway.send("POST /session HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
                                        "\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}")),
              400);
    EXPECT_EQ(reply_status(gateway.send("POST /session HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
                                        "\r\nTransfer-Encoding: gzip\r\n\r\n{}")),
              400);
    EXPECT_EQ(forwarded(agent).size(), 1u) << "no request without its whole body reached the agent server";
}

TEST(GatewayPassThrough, a_refusal_of_the_method_names_the_methods_allowed) {
    Gateway gateway;
    testing::LocalHttpServer agent({.status = 405, .body = "{}", .headers = "Allow: GET, HEAD\r\n"});
    point_runtime_at(gateway.env(), agent, 0);
    std::string const reply = gateway.send("PUT /session/s HTTP/1.1\r\nAuthorization: Bearer " +
                                           gateway.token + "\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_THAT(reply, ::testing::StartsWith("HTTP/1.1 405 Method Not Allowed\r\n"));
    EXPECT_THAT(reply_head(reply), HasSubstr("\r\nAllow: GET, HEAD\r\n"));
    std::string const get_reply = gateway.get_with_token("/session/s");
    EXPECT_THAT(get_reply, ::testing::StartsWith("HTTP/1.1 405 Method Not Allowed\r\n")) << "a GET's too";
    EXPECT_THAT(reply_head(get_reply), HasSubstr("\r\nAllow: GET, HEAD\r\n"));

    std::string const head = gateway.send("HEAD /v1/health HTTP/1.1\r\n\r\n");
    std::string const get = gateway.get("/v1/health");
    EXPECT_EQ(reply_head(head), reply_head(get)) << "a HEAD answers as a GET does";
    EXPECT_EQ(reply_body(head), "");
    EXPECT_THAT(reply_head(head), HasSubstr("Content-Length: " + std::to_string(reply_body(get).size())));
}

TEST(GatewayPassThrough, a_configuration_answer_comes_back_without_its_secrets) {
    Gateway gateway;
    testing::LocalHttpServer agent({200,
                                    R"({"model":"acme/m",)"
                                    R"("provider":{"acme":{"name":"Acme","options":{"apiKey":"sk-1"}}},)"
                                    R"("mcp":{"gh":{"type":"local","environment":{"GITHUB_PAT":"ghp-2"}},)"
                                    R"("web":{"type":"remote","headers":{"X-Api-Key":"hk-3"}}}})"});
    point_runtime_at(gateway.env(), agent, 0);
    std::string const reply = gateway.get_with_token("/global/config");
    EXPECT_EQ(reply_status(reply), 200);
    EXPECT_EQ(reply_body(reply),
              R"({"model":"acme/m",)"
              R"("provider":{"acme":{"name":"Acme","options":{"apiKey":"__redacted__"}}},)"
              R"("mcp":{"gh":{"type":"local","environment":{"GITHUB_PAT":"__redacted__"}},)"
              R"("web":{"type":"remote","headers":{"X-Api-Key":"__redacted__"}}}})");
}

TEST(GatewayPassThrough, a_json_answer_read_in_pieces_never_lets_a_secret_go_nor_what_is_no_json) {
    Gateway gateway;
    using Response = testing::LocalHttpServer::Response;
    std::string const secret = "ghp_abcdefghijklmnopqrstuvwxyz0123";
    // The agent server sends the answer in two pieces, the first ending within the secret.
    std::string const whole = R"([{"id":"ses_1"},{"text":"the key is )" + secret + R"("}])";
    // A member without its colon: passed on as it came, its value would go whole.
    std::string const bad = R"([{"id":"ses_1"},{"apiKey" ")" + secret + R"("}])";
    struct Case {
        std::string body;
        std::string redacted;
    };
    Case const cases[] = {
        {whole, R"([{"id":"ses_1"},{"text":"the key is __redacted__"}])"},
        // What went before the first byte that is no JSON stays all that goes: the client sees the
        // connection close, or, when nothing went yet, an empty object.
        {bad, ""},
    };
    for (auto const& [body, redacted] : cases) {
        testing::LocalHttpServer agent(std::vector<Response>{
            {200, "{}"}, {.body = body, .body_delay = 200ms, .early_body = body.find(secret) + 8}});
        point_runtime_at(gateway.env(), agent, 0);
        std::string const reply = gateway.get_with_token("/session");
        EXPECT_EQ(reply_status(reply), 200) << body;
        EXPECT_THAT(reply, Not(HasSubstr(secret.substr(0, 8)))) << body;
        if (!redacted.empty()) {
            EXPECT_EQ(reply_body(reply), redacted);
            continue;
        }
        std::string const went = reply_body(reply);
        EXPECT_TRUE(went == "{}" || std::string_view(R"([{"id":"ses_1"})").starts_with(went)) << went;
    }
}

// What the client has received once `wanted` is among it, or after 30 s.
std::string receive_until_it_holds(int client, std::string_view wanted) {
    std::string received;
    char buffer[4096];
    for (auto const deadline = std::chrono::steady_clock::now() + 30s;
         received.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline;) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        ssize_t const count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
}

TEST(GatewayPassThrough, no_key_of_a_provider_reaches_a_client_in_any_answer_or_stream) {
    Gateway gateway;
    using Response = testing::LocalHttpServer::Response;
    // A provider whose address holds keys refused a prompt, and its error came back with them.
    std::vector<std::string> const secrets = {"sk-abcdefghij0123456789", "pwInAddress", "queryKey1",
                                              "headerKey1", "bodyKey1"};
    std::string const error =
        R"({"name":"APIError","data":{"message":"Incorrect API key provided: sk-abcdefghij0123456789",)"
        R"("statusCode":401,"metadata":{"url":"https://user:pwInAddress@api.example/v1/chat?api_key=queryKey1"},)"
        R"("responseHeaders":{"x-echo":"headerKey1"},"responseBody":"{\"given\":\"bodyKey1\"}"}})";
    std::string const messages =
        R"([{"info":{"role":"assistant","time":{"created":1},"error":)" + error + R"(},"parts":[]}])";
    std::string const event = R"(data: {"type":"session.error","properties":{"error":)" + error + "}}\n\n";
    std::string const folder = percent_encode(std::filesystem::canonical(gateway.workspace()).string());
    struct Case {
        std::string request;
        Response answer;
    };
    Case const cases[] = {
        {"GET /session/s/message", {200, messages}},
        {"GET /v1/sessions/s/messages", {200, messages}},
        {"GET /v1/sessions/s/status", {200, messages}},
        {"POST /session/s/message", {400, R"({"error":)" + error + "}"}},
        {"GET /event?directory=" + folder, {.body = event + event, .content_type = "text/event-stream"}},
        {"GET /global/event", {.body = event, .content_type = "text/event-stream"}},
        {"GET /v1/events", {.body = event, .content_type = "text/event-stream"}},
    };
    for (bool const read_only : {false, true}) {
        gateway.auth().set_read_only(read_only);
        for (auto const& [request, answer] : cases) {
            if (read_only && request.starts_with("POST"))
                continue;
            testing::LocalHttpServer agent(std::vector<Response>{{200, "{}"}, answer});
            point_runtime_at(gateway.env(), agent, 0);
            std::string const body = request.starts_with("POST") ? "{}" : "";
            std::string const reply =
                gateway.send(request + " HTTP/1.1\r\nAuthorization: Bearer " + gateway.token +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            EXPECT_EQ(reply_status(reply), answer.status) << request << reply;
            EXPECT_THAT(reply, HasSubstr("__redacted__")) << request;
            for (std::string const& secret : secrets)
                EXPECT_THAT(reply, Not(HasSubstr(secret))) << request << " " << read_only;
        }
    }
}

// A workspace file's answer goes as it comes; other JSON answers are redacted as they pass.
TEST(GatewayPassThrough, an_answer_slow_to_send_its_body_shows_its_head_at_once) {
    Gateway gateway;
    using Response = testing::LocalHttpServer::Response;
    // After its health check, the agent server sends the head and holds the body far longer than
    // the test waits.
    testing::LocalHttpServer agent(std::vector<Response>{{200, "{}"}, {.body = "[]", .body_delay = 60s}});
    point_runtime_at(gateway.env(), agent, 0);
    UniqueFd client = testing::connect_loopback(gateway.port);
    testing::send_bytes(client.get(), "GET /file/content?path=a.txt HTTP/1.1\r\nAuthorization: Bearer " +
                                          gateway.token + "\r\n\r\n");
    std::string const received = receive_until_it_holds(client.get(), "\r\n\r\n");
    EXPECT_EQ(reply_status(received), 200) << received;
    EXPECT_EQ(reply_body(received), "") << "the body is still held by the agent server";
}

TEST(GatewayPassThrough, what_came_of_a_body_reaches_the_client_while_the_rest_is_awaited) {
    Gateway gateway;
    using Response = testing::LocalHttpServer::Response;
    // Bytes from one read of the agent server's answer, far fewer than the relay gathers before a
    // send, and then nothing for longer than the test waits.
    std::string const early = R"([{"id":"ses_1"},)";
    testing::LocalHttpServer agent(std::vector<Response>{
        {200, "{}"}, {.body = early + R"({"id":"ses_2"}])", .body_delay = 60s, .early_body = early.size()}});
    point_runtime_at(gateway.env(), agent, 0);
    UniqueFd client = testing::connect_loopback(gateway.port);
    testing::send_bytes(client.get(), "GET /file/content?path=a.txt HTTP/1.1\r\nAuthorization: Bearer " +
                                          gateway.token + "\r\n\r\n");
    std::string const received = receive_until_it_holds(client.get(), early);
    EXPECT_EQ(reply_status(received), 200) << received;
    EXPECT_EQ(reply_body(received), early);
}

TEST(GatewayPassThrough, an_answer_small_or_large_passes_whole_and_one_cut_short_ends_short) {
    Gateway gateway;
    using Response = testing::LocalHttpServer::Response;
    std::string large(3 * 1024 * 1024, ' ');
    for (std::size_t at = 0; at < large.size(); ++at)
        large[at] = static_cast<char>('a' + (at * 7) % 26);
    struct Case {
        std::string body;
        bool cut_short;
    };
    for (auto const& [body, cut_short] : {Case{"[1,2]", false}, Case{large, false}, Case{large, true}}) {
        testing::LocalHttpServer agent(
            std::vector<Response>{{200, "{}"}, {.body = body, .cut_short = cut_short}});
        point_runtime_at(gateway.env(), agent, 0);
        std::string const reply = gateway.get_with_token("/file/content?path=a.txt");
        std::string const expected = cut_short ? body.substr(0, body.size() / 2) : body;
        EXPECT_EQ(reply_status(reply), 200) << body.size();
        EXPECT_THAT(reply_head(reply), HasSubstr("Content-Length: " + std::to_string(body.size())));
        EXPECT_EQ(reply_body(reply).size(), expected.size())
            << body.size() << (cut_short ? " cut short" : "");
        EXPECT_TRUE(reply_body(reply) == expected) << body.size() << (cut_short ? " cut short" : "");
    }
}

TEST(GatewayPassThrough, an_answer_that_is_no_event_stream_ends_at_its_deadline) {
    GatewayLimits limits;
    limits.answer_deadline = 1s;
    Gateway gateway(limits);
    using Response = testing::LocalHttpServer::Response;
    // After its health check, the agent server holds every answer far longer than the test waits.
    testing::LocalHttpServer agent(std::vector<Response>{{200, "{}"}, {200, "[]", 60s}});
    point_runtime_at(gateway.env(), agent, 0);
    for (std::string const method : {"GET", "DELETE"}) {
        std::string const reply = gateway.send(method + " /session/s HTTP/1.1\r\nAuthorization: Bearer " +
                                               gateway.token + "\r\n\r\n");
        EXPECT_EQ(reply_status(reply), 502) << method;
        EXPECT_EQ(reply_body(reply), error_json_body("upstream: the answer took too long")) << method;
    }
}

TEST(GatewayPassThrough, a_waiting_relay_ends_and_frees_its_slot_when_its_client_goes_or_the_token_changes) {
    GatewayLimits limits;
    limits.max_connections = 1;
    Gateway gateway(limits);
    for (bool const renew : {false, true}) {
        // An agent server that answers its health check, then takes far longer with every answer
        // than the test waits.
        using Response = testing::LocalHttpServer::Response;
        testing::LocalHttpServer agent(std::vector<Response>{{200, "{}"}, {200, "[]", 60s}});
        point_runtime_at(gateway.env(), agent, 0);
        UniqueFd waiting = testing::connect_loopback(gateway.port);
        testing::send_bytes(waiting.get(),
                            "GET /session HTTP/1.1\r\nAuthorization: Bearer " + gateway.token + "\r\n\r\n");
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             forwarded(agent).empty() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(forwarded(agent).size(), 1u) << "the relay waits for the agent server";
        EXPECT_EQ(reply_status(gateway.get_with_token("/v1/whoami")), 503) << "the relay holds the slot";
        if (renew) {
            (void)regenerate_gateway_token_core(gateway.env(), *gateway.state);
            gateway.token = read_gateway_settings(gateway.env()).token;
            EXPECT_EQ(reply_status(testing::read_until_closed(waiting.get(), 10s)), 401);
        } else {
            waiting.reset();
        }
        EXPECT_TRUE(answered_with(gateway, "/v1/whoami", 200)) << (renew ? "renewal" : "client gone");
    }
}

} // namespace
} // namespace tamsu
