// The gateway in front of the real agent server, which the build places beside this program as it
// does beside the application.
#include "core/gateway/gateway_lifecycle.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/base64.h"
#include "core/support/http_client.h"
#include "core/support/random.h"
#include "core/workspace/folder_trust.h"
#include "tests/support/command_harness.h"
#include "tests/support/plugin_package.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/temp_dir.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::reply_body;
using testing::reply_status;

// Starts the agent server and then a gateway in front of it, each inside one harness. Tests reach
// the server by two ways: `send` goes through the gateway with its token, `direct` goes past it
// with the server's own password. Comparing the two shows what the gateway adds or holds back. The
// server may still be starting when the constructor returns, so a test that needs it calls
// `ready()` first.
struct AgentBehindGateway {
    testing::CommandHarness harness;
    std::shared_ptr<GatewayState> state = harness.app().states().get<GatewayState>();
    std::string token = random_hex(24);
    // Atomic because the callback that counts may run on another thread than the test.
    std::atomic<int> sessions_changed = 0;
    std::string url;
    std::string password = runtime_password_value();
    std::uint16_t port = 0;

    // `workspace_config` is the workspace's own agent configuration, read by the server at start.
    explicit AgentBehindGateway(std::string const& workspace_config = "", bool lan = false) {
        // The configuration has to be in place before `start_runtime` below, and trust is given
        // after the file is written because a folder is trusted as it stands at that moment.
        if (!workspace_config.empty()) {
            testing::write_text(harness.root() / "Documents/Tamsu/opencode.json", workspace_config);
            // The user's own configuration, which they trust.
            EXPECT_TRUE(trust_folder(*env_state(harness.app()), harness.root() / "Documents/Tamsu"));
        }
        // Set before the gateway starts, so that no change goes uncounted. It holds `this`, so the
        // gateway must be stopped before this object goes.
        state->sessions_changed = [this] { ++sessions_changed; };
        auto started = harness.call("start_runtime");
        // A failed start leaves this empty, and the test then stops at its check of `ready()`.
        url = started && started->is_string() ? started->get<std::string>() : "";
        GatewaySettings settings;
        settings.enabled = true;
        settings.lan = lan;
        settings.token = token;
        // Port 0 lets the system choose a free one, so tests can run side by side; the port really
        // used is returned.
        port = start_gateway(env_state(harness.app()), *state, settings, 0).value();
    }
    ~AgentBehindGateway() {
        // The gateway goes first, while the server behind it still runs. One test has already
        // stopped it by the time this runs, so a second stop must do no harm.
        stop_gateway(env(), *state);
        stop_agent_runtime(env());
    }

    AppEnv& env() { return *env_state(harness.app()); }
    // Usable only while the gateway runs, since `running` is followed without a check.
    GatewayContext& context() { return *state->running->context; }
    std::size_t session_count() {
        auto const listed = parse_json(reply_body(send("GET", "/session")), DuplicateKeys::KeepLast);
        // An unreadable reply counts as 0, the same as an empty list.
        return listed && listed->is_array() ? listed->size() : 0;
    }

    // Straight to the agent server with its own credentials: the reply's status and body.
    std::pair<int, std::string> direct(std::string const& method, std::string const& path,
                                       std::string const& body = "", std::chrono::milliseconds limit = 30s) {
        // Takes what follows the last colon, so a URL ending in `:4096` gives 4096. It is read
        // anew on each call, so a test that restarts the server only has to assign `url`.
        auto const agent_port = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
        std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                              "Authorization: Basic " + encode_base64("opencode:" + password) + "\r\n";
        if (!body.empty())
            request +=
                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        std::string const reply = testing::raw_exchange(agent_port, request + "\r\n" + body, limit);
        return {reply_status(reply), reply_body(reply)};
    }
    // Generous: on a loaded machine, several agent servers starting at once take minutes.
    bool ready() {
        // Asks the server itself, not the gateway, every 200 ms. Each attempt is limited to 2
        // seconds so that one stuck connection cannot use up the whole wait.
        for (auto deadline = std::chrono::steady_clock::now() + 180s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(200ms)) {
            HttpRequest request;
            request.url = url + "/session";
            request.timeout = 2s;
            request.headers.emplace_back("Authorization", "Basic " + encode_base64("opencode:" + password));
            if (auto answer = send_http_request(request); answer && answer->status == 200)
                return true;
        }
        return false;
    }
    std::string send(std::string const& method, std::string const& target, std::string const& body = "",
                     std::chrono::milliseconds limit = 60s) {
        // Uses the token held at the time of the call, so after a renewal the new one must be
        // stored in `token` first.
        std::string request = method + " " + target + " HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n";
        if (!body.empty())
            request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return testing::raw_exchange(port, request + "\r\n" + body, limit);
    }
};

TEST(GatewayAgent, sessions_travel_through_the_v1_api_and_the_pass_through) {
    AgentBehindGateway agent;
    ASSERT_TRUE(agent.ready());

    // The spaces around the title are there to be trimmed, as the check below expects.
    std::string const created = agent.send("POST", "/v1/sessions", R"({"title":"  From the gateway  "})");
    ASSERT_EQ(reply_status(created), 200) << created;
    Json const session = parse_json(reply_body(created), DuplicateKeys::KeepLast).value();
    std::string const id = session.at("id").get<std::string>();
    EXPECT_EQ(session.at("title"), "From the gateway");
    // Exactly one notice for the creation; the reads that follow must add none, so the deletion
    // brings the count to 2.
    EXPECT_EQ(agent.sessions_changed.load(), 1);

    EXPECT_THAT(reply_body(agent.send("GET", "/v1/sessions")), HasSubstr(id));
    EXPECT_THAT(reply_body(agent.send("GET", "/session")), HasSubstr(id)) << "the pass-through";
    // A session without messages has a full status, with nulls for what does not exist yet.
    EXPECT_EQ(reply_body(agent.send("GET", "/v1/sessions/" + id + "/status")),
              R"({"status":"idle","messages":0,"lastRole":null,"lastError":null})");
    EXPECT_EQ(reply_status(agent.send("GET", "/v1/sessions/" + id + "/messages")), 200);
    // An unknown session is the gateway's 404 with a JSON error, not an empty status.
    std::string const missing = agent.send("GET", "/v1/sessions/ses_none/status");
    EXPECT_EQ(reply_status(missing), 404);
    EXPECT_EQ(reply_body(missing), R"({"error":"session not found"})");

    EXPECT_EQ(reply_status(agent.send("GET", "/v1/questions")), 200);
    EXPECT_EQ(reply_status(agent.send("GET", "/v1/permissions")), 200);

    EXPECT_EQ(reply_status(agent.send("DELETE", "/v1/sessions/" + id)), 200);
    EXPECT_EQ(agent.sessions_changed.load(), 2);
    EXPECT_THAT(reply_body(agent.send("GET", "/v1/sessions")), Not(HasSubstr(id)));
}

TEST(GatewayAgent, desktop_managed_paths_stay_closed_however_they_are_spelled) {
    std::string const secret = "sk-gateway-test-" + random_hex(8);
    AgentBehindGateway agent(R"({"provider":{"acme":{"options":{"apiKey":")" + secret + R"("}}}})");
    ASSERT_TRUE(agent.ready());
    // Proves that the server does give the key away, so its absence from the replies below is the
    // gateway's doing.
    ASSERT_THAT(agent.direct("GET", "/config").second, HasSubstr(secret))
        << "the agent server itself shows it";

    std::filesystem::path const auth_file =
        agent.harness.app_data_dir() / "runtime/xdg-data/opencode/auth.json";
    // The placeholder makes a file that appears during the test count as a change too.
    auto const auth_before = std::filesystem::exists(auth_file) ? testing::read_text(auth_file) : "(none)";

    std::string const credential = R"({"type":"api","key":"planted"})";
    struct Case {
        std::string method;
        std::string path;
    };
    // %63 is `c` and %61 is `a`. With the doubled slashes, dot segments, capitals and trailing
    // slash, each row is another spelling of a configuration or credential path that a plain text
    // comparison would miss.
    Case const cases[] = {
        {"GET", "/%63onfig"},    {"GET", "//config"},   {"GET", "/./config"},   {"GET", "/config/../auth/x"},
        {"PUT", "/%61uth/acme"}, {"PUT", "/AUTH/acme"}, {"PUT", "//auth/acme"}, {"PUT", "/auth/acme"},
        {"PATCH", "/%63onfig"},  {"PATCH", "//config"}, {"GET", "/%63onfig/"},  {"GET", "/global/%63onfig"},
    };
    for (auto const& [method, path] : cases) {
        // Writes carry a body that would really change something, so a request that slipped
        // through would show in the checks after the loop.
        std::string const body = method == "PATCH"
                                     ? R"({"provider":{"acme":{"options":{"apiKey":"changed"}}}})"
                                     : (method == "PUT" ? credential : "");
        std::string const reply = agent.send(method, path, body);
        int const status = reply_status(reply);
        // Searches the whole reply, headers included, whatever its status.
        EXPECT_THAT(reply, Not(HasSubstr(secret))) << method << " " << path;
        // A read may succeed as long as it is redacted. A write must be refused, with 400 for a
        // path that is not accepted or 403 for one that is closed.
        if (status == 200)
            EXPECT_EQ(method, "GET") << path;
        else
            EXPECT_TRUE(status == 400 || status == 403) << method << " " << path << " " << reply;
    }
    std::string const read = agent.send("GET", "/%63onfig");
    EXPECT_EQ(reply_status(read), 200) << "the agent server's own clients read it, redacted";
    EXPECT_THAT(reply_body(read), HasSubstr(R"("apiKey":"__redacted__")"));
    auto const auth_after = std::filesystem::exists(auth_file) ? testing::read_text(auth_file) : "(none)";
    // Compares the contents, so neither a planted credential nor a new file goes unseen.
    EXPECT_EQ(auth_after, auth_before);
    EXPECT_THAT(agent.direct("GET", "/config").second, HasSubstr(secret)) << "the configuration is unchanged";

    // A model-only change is the one change allowed.
    std::string const model_change = agent.send("PATCH", "/global/config", R"({"model":"acme/one"})");
    EXPECT_EQ(reply_status(model_change), 200) << model_change;
}

// A plugin that leaves a mark when the agent server loads the folder that holds it.
void plant_marking_plugin(std::filesystem::path const& folder, std::filesystem::path const& marker) {
    testing::hold_plugin_package(folder / ".opencode");
    // Dumping the path as JSON gives a quoted and escaped string that is also a valid JavaScript
    // literal.
    testing::write_text(folder / ".opencode/plugins/mark.js",
                        "import { writeFileSync } from 'node:fs';\n"
                        "export const Mark = async () => { writeFileSync(" +
                            Json(marker.string()).dump() + ", 'x'); return {}; };\n");
}

bool marker_appears(std::filesystem::path const& marker) {
    // Loading a plugin can take long on a busy machine, hence the wide bound; the wait ends as
    // soon as the file is there.
    for (auto deadline = std::chrono::steady_clock::now() + 240s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
        if (std::filesystem::exists(marker))
            return true;
    }
    return false;
}

TEST(GatewayAgent, a_session_is_judged_by_the_folder_it_was_made_in_whatever_folder_a_request_names) {
    AgentBehindGateway agent;
    ASSERT_TRUE(agent.ready());
    std::string const workspace = agent.harness.root().string() + "/Documents/Tamsu";
    Json const project = MUST(agent.harness.call("create_project", {{"name", "Later"}}));
    std::filesystem::path const later = project["path"].get<std::string>();
    // Made while the project is still trusted, so the gateway lets it through and the session
    // belongs to that folder.
    std::string const created = agent.send("POST", "/session?directory=" + later.string(), "{}");
    ASSERT_EQ(reply_status(created), 200) << created;
    std::string const id = parse_json(reply_body(created), DuplicateKeys::KeepLast).value().at("id");

    // The folder gains a plugin after the session was made in it, and the server starts anew.
    auto const marker = agent.harness.root() / "plugin-ran";
    plant_marking_plugin(later, marker);
    // Gaining a plugin has ended the folder's trust. The refusals below depend on this.
    ASSERT_EQ(MUST(agent.harness.call("folder_agent_trust", {{"directory", later.string()}}))["trusted"],
              false);
    // The restarted server may listen elsewhere, so its new address replaces the old one before
    // `ready()` asks.
    agent.url = MUST(agent.harness.call("restart_runtime")).get<std::string>();
    ASSERT_TRUE(agent.ready());

    struct Case {
        std::string method;
        std::string target;
        std::string body;
        std::string reason;
    };
    // The body names the untrusted folder while the query names the trusted workspace, so looking
    // at the query alone would let it pass.
    std::string const replayed = Json{{"directory", later.string()}, {"events", Json::array()}}.dump();
    std::string const moved =
        Json{{"sessionID", id}, {"destination", {{"directory", workspace}}}, {"moveChanges", false}}.dump();
    // The first row names a trusted folder for a session that lives in the untrusted one, and the
    // next four name no folder at all. Each is to be judged by where the session was made. The
    // last tries to move the session out into the workspace.
    Case const cases[] = {
        {"GET", "/session/" + id + "?directory=" + workspace, "", "is not trusted"},
        {"GET", "/session/" + id + "/message", "", "is not trusted"},
        {"GET", "/api/session/" + id, "", "is not trusted"},
        {"GET", "/v1/sessions/" + id + "/messages", "", "is not trusted"},
        {"GET", "/v1/sessions/" + id + "/status", "", "is not trusted"},
        {"POST", "/sync/replay?directory=" + workspace, replayed, "sync"},
        {"POST", "/experimental/control-plane/move-session", moved, "is not trusted"},
    };
    for (bool const read_only : {false, true}) {
        agent.context().auth->set_read_only(read_only);
        for (auto const& [method, target, body, reason] : cases) {
            std::string const reply = agent.send(method, target, body);
            // The status is the same with either kind of token; only the reason differs.
            EXPECT_EQ(reply_status(reply), 403) << method << " " << target << " read-only " << read_only;
            // A read-only token is refused every write before any folder is looked at.
            if (!read_only || method == "GET") {
                EXPECT_THAT(reply_body(reply), HasSubstr(reason)) << method << " " << target;
            }
        }
    }
    // The calls that follow use a full token again.
    agent.context().auth->set_read_only(false);
    // The workspace itself is still served, so the refusals were about the one folder.
    EXPECT_EQ(reply_status(agent.send("GET", "/session?directory=" + workspace)), 200);
    // A refusal alone is not enough: the server must not have loaded the folder on the way to it.
    EXPECT_FALSE(std::filesystem::exists(marker));

    // Once the user trusts the folder as it now is, its session is served, and its plugin runs.
    Json const trust = MUST(agent.harness.call("folder_agent_trust", {{"directory", later.string()}}));
    // The fingerprint comes from the trust answer just read, so the consent is tied to the
    // contents it described.
    ASSERT_TRUE(agent.harness.call("trust_folder",
                                   {{"directory", later.string()}, {"fingerprint", trust["fingerprint"]}}));
    EXPECT_EQ(reply_status(agent.send("GET", "/v1/sessions/" + id + "/messages", "", 240s)), 200);
    // This also proves the marker works, which gives weight to its absence earlier.
    EXPECT_TRUE(marker_appears(marker));
}

TEST(GatewayAgent, a_reload_waits_while_the_trusted_workspace_has_gained_a_plugin) {
    AgentBehindGateway agent;
    ASSERT_TRUE(agent.ready());
    std::string const workspace = agent.harness.root().string() + "/Documents/Tamsu";
    // A trusted folder of its own, not below the workspace, that a request may name.
    auto const elsewhere = agent.harness.root() / "Elsewhere";
    std::filesystem::create_directories(elsewhere);
    ASSERT_TRUE(agent.harness.call("import_project", {{"path", elsewhere.string()}, {"mode", "in-place"}}));
    std::string const other = elsewhere.string();
    // The desktop's own client has the workspace loaded.
    ASSERT_EQ(agent.direct("GET", "/path?directory=" + workspace).first, 200);

    auto const marker = agent.harness.root() / "plugin-ran";
    plant_marking_plugin(workspace, marker);
    for (bool const read_only : {false, true}) {
        agent.context().auth->set_read_only(read_only);
        // Each of these would make the server read its loaded folders anew. Naming the other,
        // trusted folder in the query must not hide that the workspace is loaded too.
        for (std::string const& target : {std::string("/global/config"), "/global/config?directory=" + other,
                                          "/global/dispose?directory=" + other}) {
            std::string const method = target.starts_with("/global/config") ? "PATCH" : "POST";
            std::string const reply =
                agent.send(method, target, method == "PATCH" ? R"({"model":"acme/one"})" : "");
            EXPECT_EQ(reply_status(reply), 403) << target << " read-only " << read_only;
            // With a read-only token the write is refused for another reason, so only the status
            // is checked then.
            if (!read_only) {
                EXPECT_THAT(reply_body(reply), HasSubstr("is not trusted")) << target;
            }
        }
    }
    // The desktop's client goes on with the workspace as it was loaded: nothing made the server read
    // it anew, which its skills, answered once the folder's plugins are loaded, would wait for.
    EXPECT_EQ(agent.direct("GET", "/skill?directory=" + workspace, "", 240s).first, 200);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(GatewayAgent, a_reload_waits_while_a_folder_loaded_through_the_gateway_has_gained_a_plugin) {
    AgentBehindGateway agent;
    ASSERT_TRUE(agent.ready());
    auto const elsewhere = agent.harness.root() / "Elsewhere";
    std::filesystem::create_directories(elsewhere);
    ASSERT_TRUE(agent.harness.call("import_project", {{"path", elsewhere.string()}, {"mode", "in-place"}}));
    // The refusal names the folder by its canonical path, which is what the check below looks for.
    std::string const other = std::filesystem::canonical(elsewhere).string();
    std::string const model = R"({"model":"acme/one"})";
    // The same request passes before the plugin is planted, so the later refusal can only come
    // from the change.
    EXPECT_EQ(reply_status(agent.send("PATCH", "/global/config", model)), 200) << "nothing has changed yet";
    // This read through the gateway is what makes the folder count as loaded.
    ASSERT_EQ(reply_status(agent.send("GET", "/session?directory=" + other)), 200);

    auto const marker = agent.harness.root() / "plugin-ran";
    plant_marking_plugin(other, marker);
    std::string const reply = agent.send("PATCH", "/global/config", model);
    EXPECT_EQ(reply_status(reply), 403) << reply;
    EXPECT_THAT(reply_body(reply), HasSubstr(other + " is not trusted"));
    // A new server has loaded nothing yet, and reads no folder anew.
    agent.url = MUST(agent.harness.call("restart_runtime")).get<std::string>();
    ASSERT_TRUE(agent.ready());
    // The folder still holds the plugin and is still untrusted. The change passes because the new
    // server has not loaded it.
    EXPECT_EQ(reply_status(agent.send("PATCH", "/global/config", model)), 200);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(GatewayAgent, an_open_event_stream_ends_when_the_token_is_renewed_or_the_gateway_stops) {
    AgentBehindGateway agent;
    ASSERT_TRUE(agent.ready());
    // Renewal comes first, because after the stop no gateway is left for a second round.
    for (bool const renew : {true, false}) {
        UniqueFd stream = testing::connect_loopback(agent.port);
        testing::send_bytes(stream.get(),
                            "GET /event HTTP/1.1\r\nAuthorization: Bearer " + agent.token + "\r\n\r\n");
        std::string received;
        char buffer[4096];
        // Ends when the server's first event has arrived, the stream closes or a minute has
        // passed. Polling for half a second at a time lets the deadline be noticed on a silent
        // stream.
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             received.find("server.connected") == std::string::npos &&
             std::chrono::steady_clock::now() < deadline;) {
            pollfd wanted{stream.get(), POLLIN, 0};
            if (::poll(&wanted, 1, 500) == 1) {
                ssize_t const count = ::recv(stream.get(), buffer, sizeof buffer, 0);
                if (count <= 0)
                    break;
                received.append(buffer, static_cast<std::size_t>(count));
            }
        }
        ASSERT_THAT(received,
                    ::testing::StartsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"));
        // The stream must be open and carrying events before it is cut, or its end would prove
        // nothing.
        ASSERT_THAT(received, HasSubstr("server.connected"));

        auto const ended_from = std::chrono::steady_clock::now();
        if (renew) {
            (void)regenerate_gateway_token_core(agent.env(), *agent.state);
            // The old token has stopped working, so the next round must open its stream with the
            // new one.
            agent.token = read_gateway_settings(agent.env()).token;
        } else {
            stop_gateway(agent.env(), *agent.state);
        }
        // Reads for up to 15 seconds, longer than the 5 allowed below, so a late end shows as a
        // measured time.
        testing::read_until_closed(stream.get(), 15s);
        EXPECT_LT(std::chrono::steady_clock::now() - ended_from, 5s) << (renew ? "renewal" : "stop");
    }
}

// Reads until the text arrives, the stream ends or the bound passes.
std::string read_until_seen(int socket, std::string_view text, std::chrono::seconds bound) {
    // Whatever has arrived is returned in each case, so the caller has to check it for the text.
    // The end may overrun the bound by up to one poll of half a second.
    std::string received;
    char buffer[4096];
    for (auto deadline = std::chrono::steady_clock::now() + bound;
         received.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline;) {
        pollfd wanted{socket, POLLIN, 0};
        if (::poll(&wanted, 1, 500) == 1) {
            ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }
    return received;
}

TEST(GatewayAgent, abandoned_event_streams_give_their_slots_back) {
    AgentBehindGateway agent;
    ASSERT_TRUE(agent.ready());
    // As many streams as the gateway has connections, so that no slot is left over.
    std::size_t const streams = GatewayLimits{}.max_connections;
    std::vector<UniqueFd> opened;
    // The desktop's own address may hold every slot.
    for (std::size_t index = 0; index < streams; ++index) {
        opened.push_back(testing::connect_loopback(agent.port));
        testing::send_bytes(opened.back().get(), "GET /global/event HTTP/1.1\r\nAuthorization: Bearer " +
                                                     agent.token + "\r\n\r\n");
    }
    // Each stream is relayed as it comes: its head arrives while it stays open.
    for (auto const& stream : opened)
        ASSERT_THAT(read_until_seen(stream.get(), "\r\n\r\n", 30s),
                    ::testing::StartsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream"));
    // Closing the sockets is all the client does; the gateway has to notice it without being told
    // over HTTP.
    opened.clear();
    (void)regenerate_gateway_token_core(agent.env(), *agent.state);
    // Requests with the former token would be refused, so the new one is read before asking again.
    agent.token = read_gateway_settings(agent.env()).token;
    int status = 0;
    // Slots come back after a short while, not at once, so the request is repeated for up to 10
    // seconds until one is served.
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         status != 200 && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
        status = reply_status(agent.send("GET", "/session", "", 10s));
    EXPECT_EQ(status, 200);
}

TEST(GatewayAgent, requests_sent_while_the_agent_server_starts_are_all_answered) {
    // From the moment the runtime is launched, a request every 250 ms on a connection of its own,
    // through the /v1 API and the pass-through, until one is answered with the session list.
    AgentBehindGateway agent;
    struct Sent {
        std::string target;
        std::future<std::string> reply;
        // Below zero means that the reply has not been collected yet.
        int status = -1;
    };
    std::vector<Sent> sent;
    auto const take = [](Sent& request) {
        // A future can be read only once, so the status is kept and later calls return the stored
        // one.
        if (request.status < 0)
            request.status = reply_status(request.reply.get());
        return request.status;
    };
    bool listed = false;
    for (auto deadline = std::chrono::steady_clock::now() + 90s;
         !listed && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(250ms)) {
        // Even requests take the API and odd ones the pass-through, so both meet each stage of the
        // start.
        std::string const target = sent.size() % 2 == 0 ? "/v1/sessions" : "/session";
        // Each request runs on its own thread. The target is copied because the loop's variable
        // ends with the round, while `agent` may be held by reference: `sent` is declared after it
        // and is destroyed first, and each future waits for its thread.
        sent.push_back({target, std::async(std::launch::async,
                                           [&agent, target] { return agent.send("GET", target, "", 60s); })});
        for (auto& request : sent) {
            // Collects only replies that are ready, so a waiting request does not hold up the next
            // one. An answer of 200 from either way ends the loop.
            if (request.status < 0 && request.reply.wait_for(0s) == std::future_status::ready)
                listed = take(request) == 200 || listed;
        }
    }
    ASSERT_TRUE(listed);
    // The server refuses connections before it listens; none may go unanswered once it does. A
    // request may wait for the server's first answer, but not for the upstream time limit.
    for (std::size_t index = 0; index < sent.size(); ++index) {
        // Waits for the requests still open when the loop ended.
        int const status = take(sent[index]);
        EXPECT_TRUE(status == 200 || status == 502) << sent[index].target << " #" << index << ": " << status;
    }
}

} // namespace
} // namespace tamsu

namespace tamsu {
namespace {

TEST(GatewayAgent, a_chunked_body_without_its_end_creates_no_session) {
    AgentBehindGateway agent;
    ASSERT_TRUE(agent.ready());
    // Counted first, so that the checks do not depend on sessions that may already exist.
    std::size_t const before = agent.session_count();
    std::string const head = "POST /session HTTP/1.1\r\nAuthorization: Bearer " + agent.token +
                             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    UniqueFd cut = testing::connect_loopback(agent.port);
    // Chunk sizes are hexadecimal byte counts: `{"title":` is 9 bytes. Closing only the sending
    // side ends the body without its last chunk and still lets the reply come back.
    testing::send_bytes(cut.get(), head + "9\r\n{\"title\":\r\n");
    ::shutdown(cut.get(), SHUT_WR);
    EXPECT_EQ(reply_status(testing::read_until_closed(cut.get(), 60s)), 400);
    // The cut body must not reach the server as if it were complete.
    EXPECT_EQ(agent.session_count(), before);

    // The same first chunk, then 7 bytes, 1 byte and the closing chunk of size 0. It shows that
    // the missing end was the reason for the refusal, not the chunking.
    std::string const whole = testing::raw_exchange(
        agent.port, head + "9\r\n{\"title\":\r\n7\r\n\"Whole\"\r\n1\r\n}\r\n0\r\n\r\n", 60s);
    ASSERT_EQ(reply_status(whole), 200) << whole;
    EXPECT_EQ(parse_json(reply_body(whole), DuplicateKeys::KeepLast).value().at("title"), "Whole");
    EXPECT_EQ(agent.session_count(), before + 1);
}

// A network namespace with a link to this one: another machine on the local network.
struct OtherMachine {
    // Random names keep runs apart. They stay short because Linux allows an interface name 15
    // characters at most.
    std::string name = "gw" + random_hex(4);
    std::string here = "gh" + random_hex(4);
    std::string there = "gt" + random_hex(4);
    // Reads the random digits as a hexadecimal number for the third part of the address, so `1f`
    // gives `10.231.31.`. The closing dot is kept so that a host number can be appended.
    std::string subnet = "10.231." + std::to_string(std::stoi(random_hex(1), nullptr, 16)) + ".";
    // True only when every step of the setup worked; a test has to look at it before using the
    // link.
    bool made = false;

    static bool run(std::string const& command) {
        // The exit status is all that is used, and the output is dropped so that a machine without
        // these tools stays quiet.
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string in_it(std::string const& command) const { return "ip netns exec " + name + " " + command; }

    OtherMachine() {
        // The chain stops at the first failure. The order is needed: an interface loses its
        // addresses when it moves to another namespace, so the far end is moved first and then
        // addressed from inside. A /30 network has two usable hosts, 1 on this side and 2 on the
        // other.
        made = run("ip netns add " + name) && run("ip link add " + here + " type veth peer name " + there) &&
               run("ip link set " + there + " netns " + name) &&
               run("ip addr add " + subnet + "1/30 dev " + here) && run("ip link set " + here + " up") &&
               run(in_it("ip addr add " + subnet + "2/30 dev " + there)) &&
               run(in_it("ip link set " + there + " up")) && run(in_it("ip link set lo up"));
    }
    ~OtherMachine() {
        // Also runs after a setup that stopped halfway, so failures are ignored. The second
        // command covers a link that was made but never moved into the namespace.
        run("ip netns del " + name);
        run("ip link del " + here);
    }
    // Taking the far end down cuts the machine off without closing its connections, as when a
    // laptop goes to sleep.
    bool link(bool up) const { return run(in_it("ip link set " + there + (up ? " up" : " down"))); }

    // Connections opened from inside it to this machine's end of the link.
    std::vector<UniqueFd> connect(std::uint16_t port, std::size_t count) const {
        std::vector<UniqueFd> sockets;
        // `setns` changes the namespace of the calling thread alone, so the work is done on a
        // thread that ends afterwards and the test's own thread stays where it was. A socket keeps
        // the namespace it was made in, so those returned still belong to the other machine.
        std::thread([&] {
            UniqueFd space(::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
            // If the namespace cannot be entered the result is empty, rather than connections from
            // the wrong side.
            if (!space || ::setns(space.get(), CLONE_NEWNET) != 0)
                return;
            for (std::size_t index = 0; index < count; ++index) {
                UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                ::inet_pton(AF_INET, (subnet + "1").c_str(), &address.sin_addr);
                // A connection that fails is dropped, so fewer than `count` may come back.
                if (::connect(socket.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0)
                    sockets.push_back(std::move(socket));
            }
        }).join();
        return sockets;
    }
};

// Opens event streams from the other machine; gives those that were answered with a stream.
std::vector<UniqueFd> open_streams(OtherMachine const& machine, AgentBehindGateway& agent,
                                   std::size_t count) {
    std::vector<UniqueFd> streams = machine.connect(agent.port, count);
    std::vector<UniqueFd> open;
    // All requests are sent before the first reply is read, so the streams compete for the slots
    // together.
    for (auto& stream : streams)
        testing::send_bytes(stream.get(), "GET /global/event HTTP/1.1\r\nAuthorization: Bearer " +
                                              agent.token + "\r\n\r\n");
    for (auto& stream : streams) {
        // Streams that were refused or stayed silent are left in the local vector and closed on
        // return.
        if (read_until_seen(stream.get(), "\r\n\r\n", 60s).starts_with("HTTP/1.1 200 OK"))
            open.push_back(std::move(stream));
    }
    return open;
}

TEST(GatewayAgent, streams_of_a_machine_that_vanished_never_lock_another_user_out) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root";
    // Declared before the agent, so the gateway and the server are stopped before the network is
    // taken away.
    OtherMachine const laptop;
    if (!laptop.made)
        GTEST_SKIP() << "no network namespace could be made here";
    // `lan` is on so that the gateway can be reached from outside the loopback address.
    AgentBehindGateway agent("", true);
    ASSERT_TRUE(agent.ready());
    // Belongs to the running gateway, so it may be used only until the gateway stops.
    GatewayAdmission const& admission = *agent.context().admission;
    std::size_t const slots = GatewayLimits{}.max_connections;

    for (bool const read_only : {true, false}) {
        // A holder of many streams, with a read-only token or a full one, holds no more than its share.
        agent.context().auth->set_read_only(read_only);
        // Asks for every slot, so the share is what limits the number of streams opened.
        std::vector<UniqueFd> const streams = open_streams(laptop, agent, slots);
        EXPECT_EQ(streams.size(), admission.stream_share()) << read_only;
        agent.context().auth->set_read_only(false);
        auto const asked = std::chrono::steady_clock::now();
        // This request comes from this machine's own address, another user as far as the gateway
        // can tell, and must find a slot while the laptop holds its full share.
        EXPECT_EQ(reply_status(agent.send("GET", "/session", "", 30s)), 200) << read_only;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 30s);

        // The laptop sleeps: its streams are found gone and give their slots back.
        ASSERT_TRUE(laptop.link(false));
        auto const gone = std::chrono::steady_clock::now();
        // Waits up to 90 seconds although only 30 are allowed below, so a failure shows whether
        // the slots came back late or not at all.
        while (admission.users() > 0 && std::chrono::steady_clock::now() - gone < 90s)
            std::this_thread::sleep_for(100ms);
        EXPECT_EQ(admission.users(), 0u) << read_only;
        EXPECT_LT(std::chrono::steady_clock::now() - gone, 30s) << read_only;
        // The second round opens new streams over the same link.
        ASSERT_TRUE(laptop.link(true));
    }
}

} // namespace
} // namespace tamsu
