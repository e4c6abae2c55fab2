// How fast the preview server answers a whole 100 MB file and 1 MiB byte ranges of it, against
// nginx serving the same file from the same folder on loopback, started here with sendfile and no
// access log, with as many workers as the preview server has threads. Both are asked by the same client: one
// request per connection, as the preview server's answers always close the connection. Rounds of the two
// alternate, the order swapped every round, so that a busy moment of the machine hurts both alike, and the
// medians are compared.
#include "app/preview_connections.h"
#include "core/workspace/locations.h"
#include "core/workspace/preview_token.h"
#include "tamsu/platform/net.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts two servers over one folder holding a file of random bytes, loads them in turn with the
// same client code, and prints a table of median rates. Main opens the folder's permissions,
// writes the file, starts the preview server inside this process and nginx as a child, and then
// measures. A measurement starts client threads that fetch until a deadline, and complete answers
// count towards the rate. The nginx child has to be signalled and waited for before the folder it
// works in is removed.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t mebibyte = 1 << 20;

// Where a request goes: the port, and what stands before the file name in the URL. The preview
// server needs a token in its path while nginx serves from "/", and the prefix hides that
// difference from the client code.
struct Target {
    std::uint16_t port = 0;
    std::string path_prefix;
};

struct Load {
    std::string name;
    std::string file;
    std::uint64_t file_size = 0;
    // Zero for the whole file; otherwise ranges of this length at offsets spread over the file.
    std::uint64_t range_length = 0;
};

// Returns a connected loopback socket that the caller must close, or -1. Besides the fetches, the
// wait for nginx to start listening uses it as its probe.
int connect_to(std::uint16_t port) {
    int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// One request on a new connection; the answer is read to its end. False when it came short.
bool fetch(Target const& target, Load const& load, std::uint64_t offset, std::vector<char>& buffer) {
    int const socket = connect_to(target.port);
    if (socket < 0)
        return false;
    std::string request = "GET " + target.path_prefix + load.file +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(target.port) + "\r\n";
    std::uint64_t expected_body = load.file_size;
    if (load.range_length > 0) {
        // Both ends of a byte range are inclusive, hence the minus one: offset 1,048,576 with a
        // length of 1,048,576 asks for bytes 1048576-2097151.
        request += "Range: bytes=" + std::to_string(offset) + "-" +
                   std::to_string(offset + load.range_length - 1) + "\r\n";
        expected_body = load.range_length;
    }
    request += "Connection: close\r\n\r\n";
    // A short send counts as a failure instead of being continued, since the request is a few
    // short lines.
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(socket);
        return false;
    }
    std::uint64_t received = 0;
    std::size_t head_end = std::string::npos;
    std::string head;
    // The server closes the connection after its answer, so the body ends where recv returns 0. An
    // error ends the loop too, and the byte count then tells whether the answer was whole.
    while (true) {
        ssize_t const count = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (count <= 0)
            break;
        if (head_end == std::string::npos) {
            // The blank line may be split between two reads, so the search covers the whole head
            // gathered so far and not just the latest piece.
            head.append(buffer.data(), static_cast<std::size_t>(count));
            head_end = head.find("\r\n\r\n");
            // Body bytes that came along with the end of the head count as well. With 1,200 bytes
            // gathered and the blank line found at 196, 1200 - 196 - 4 = 1,000 of them are body.
            if (head_end != std::string::npos)
                received = head.size() - head_end - 4;
        } else {
            received += static_cast<std::uint64_t>(count);
        }
    }
    ::close(socket);
    // The length stands in for a check of the status: a whole file sent in answer to a range
    // request fails here, as does an answer whose head never ended, which leaves the count at 0.
    return received == expected_body;
}

// Bytes per second that `clients` clients receive together, asking until `duration` has passed;
// the time runs until the last answer is in.
double bytes_per_second(Target const& target, Load const& load, int clients,
                        std::chrono::milliseconds duration) {
    std::atomic<long> done = 0;
    std::atomic<long> failed = 0;
    auto const start = Clock::now();
    auto const until = start + duration;
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&, client] {
            std::vector<char> buffer(256 * 1024);
            // Seeded by the client's number, so a given client walks through the same sequence of
            // offsets against either server and in each round.
            std::mt19937_64 offsets(static_cast<std::uint64_t>(client) + 1);
            // For 1 MiB ranges of 100,000,000 bytes this is 95, so offsets are multiples of 1 MiB
            // from 0 to 94 MiB and no range runs past the end. For the whole file it is 1, which
            // keeps the modulo valid and the offset at 0.
            std::uint64_t const span =
                load.range_length > 0 ? load.file_size / load.range_length : 1; // whole ranges only
            // The deadline is checked between requests, so one that began in time runs to its end.
            while (Clock::now() < until) {
                std::uint64_t const offset = load.range_length * (offsets() % span);
                if (fetch(target, load, offset, buffer))
                    done.fetch_add(1);
                else
                    failed.fetch_add(1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Taken after the joins: late answers add their bytes to the total, so the time they took has
    // to be in the divisor too.
    double const elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (failed > 0)
        std::fprintf(stderr, "%s: %ld failed requests\n", load.name.c_str(), failed.load());
    std::uint64_t const answer_size = load.range_length > 0 ? load.range_length : load.file_size;
    // Failed requests add no bytes but their time stays in, so they lower the rate.
    return static_cast<double>(done) * static_cast<double>(answer_size) / elapsed;
}

// Sorts its own copy, leaving the caller's values in order. The list must not be empty; with the 7
// rounds used here it picks index 3, the true middle.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Fills the file eight bytes at a time from a fixed seed, so its contents are the same on each
// run. A size that is not a multiple of 8 would end in up to seven zero bytes; 100,000,000 divides
// evenly.
void write_file(fs::path const& path, std::uint64_t size) {
    std::string bytes(size, '\0');
    std::mt19937_64 random(7);
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t const word = random();
        std::memcpy(bytes.data() + at, &word, 8);
    }
    // The temporary stream is closed at the end of this statement, so the data has left its buffer
    // before the permissions change and before a server opens the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
}

// Returns the child's process id once the port accepts connections, or 0 when it could not be
// spawned or did not answer in time; in the latter case the child has been stopped and reaped.
pid_t start_nginx(fs::path const& folder, fs::path const& root, std::uint16_t port) {
    fs::path const config = folder / "nginx.conf";
    // "daemon off" keeps nginx in the spawned process, so the id returned here stays the right one
    // to signal and wait for. The pid file, error log and temporary paths lie in the benchmark's
    // own folder.
    std::ofstream(config) << "daemon off;\n"
                          << "worker_processes " << tamsu::preview_connection_threads() << ";\n"
                          << "pid " << (folder / "nginx.pid").string() << ";\n"
                          << "error_log " << (folder / "error.log").string() << " error;\n"
                          << "events { worker_connections 4096; }\n"
                          << "http {\n"
                          << "  access_log off;\n"
                          << "  sendfile on;\n"
                          << "  tcp_nopush on;\n"
                          << "  default_type application/octet-stream;\n"
                          << "  client_body_temp_path " << (folder / "body").string() << ";\n"
                          << "  proxy_temp_path " << (folder / "proxy").string() << ";\n"
                          << "  server {\n"
                          << "    listen 127.0.0.1:" << port << ";\n"
                          << "    root " << root.string() << ";\n"
                          << "  }\n"
                          << "}\n";
    std::string const program = "/usr/sbin/nginx";
    std::string const prefix = folder.string() + "/";
    std::string const config_text = config.string();
    // These pointers refer to the three strings above, which must outlive the spawn call, and the
    // list must end in a null pointer.
    std::vector<char*> arguments{const_cast<char*>(program.c_str()),     const_cast<char*>("-p"),
                                 const_cast<char*>(prefix.c_str()),      const_cast<char*>("-c"),
                                 const_cast<char*>(config_text.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0)
        return 0;
    // Up to 100 tries with 50 ms between them, so nginx gets about five seconds to start
    // listening.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int const socket = connect_to(port);
        if (socket >= 0) {
            ::close(socket);
            return child;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return 0;
}

} // namespace

int main() {
    using namespace tamsu;
    if (!fs::exists("/usr/sbin/nginx")) {
        std::fprintf(stderr, "bench_preview_server: nginx is missing (run make deps)\n");
        return 1;
    }
    std::string pattern = (fs::temp_directory_path() / "tamsu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    fs::path const folder = pattern;
    // nginx's workers may run as another user: they must be able to read the files.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::path const documents = folder / "Documents";
    auto env = new_app_env(folder / "data", folder / "resources", documents, "bench");
    // The application's data folder is there whenever it runs.
    fs::create_directories(env->app_data_dir);
    fs::path const workspace = *base_workspace_dir(*env);
    // Adds read and search rights on each folder from the workspace up to, but not including, the
    // temporary folder, which was opened above. The workspace must lie beneath that folder, or the
    // walk would never meet its end condition.
    for (fs::path walk = workspace; walk != folder; walk = walk.parent_path())
        fs::permissions(walk,
                        fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        fs::perm_options::add);
    constexpr std::uint64_t file_size = 100'000'000;
    write_file(workspace / "data.bin", file_size);

    auto listener = platform::listen_on_loopback(SOMAXCONN);
    if (!listener)
        return 1;
    auto context = std::make_shared<PreviewContext>();
    context->env = env;
    context->detached_roots = std::make_shared<DetachedRoots>();
    context->token = "0123456789abcdef0123456789abcdef";
    context->port = listener->port;
    // Built before the next call, which moves both the listener's socket and the context away.
    Target const preview{listener->port, "/" + preview_root_token(context->token, "w") + "/w/"};
    if (!serve_preview_connections(std::move(listener->socket), std::move(context)))
        return 1;

    auto const nginx_port = platform::probe_free_loopback_port();
    if (!nginx_port)
        return 1;
    fs::create_directories(folder / "logs");
    pid_t const nginx = start_nginx(folder, workspace, *nginx_port);
    if (nginx == 0) {
        std::fprintf(stderr, "bench_preview_server: nginx did not start\n");
        return 1;
    }
    Target const reference{*nginx_port, "/"};

    std::vector<Load> const loads = {
        {"whole 100 MB file", "data.bin", file_size, 0},
        {"1 MiB ranges of a 100 MB file", "data.bin", file_size, mebibyte},
    };
    std::printf("%-44s %14s %14s %8s\n", "preview server vs nginx, median", "preview MB/s", "nginx MB/s",
                "ratio");
    for (Load const& load : loads) {
        // One client shows the speed of a single stream, sixteen show how the servers cope with
        // parallel connections.
        for (int const clients : {1, 16}) {
            std::vector<double> preview_rates;
            std::vector<double> nginx_rates;
            auto const measure = [&](Target const& target, std::vector<double>& rates) {
                rates.push_back(bytes_per_second(target, load, clients, std::chrono::milliseconds(700)));
            };
            // Seven rounds of 700 ms per server come to about 9.8 seconds for a row of the table,
            // and the two loads with two client counts make four rows.
            for (int round = 0; round < 7; ++round) {
                if (round % 2 == 0) {
                    measure(preview, preview_rates);
                    measure(reference, nginx_rates);
                } else {
                    measure(reference, nginx_rates);
                    measure(preview, preview_rates);
                }
            }
            double const preview_rate = median(preview_rates);
            double const nginx_rate = median(nginx_rates);
            std::string const name =
                load.name + ", " + std::to_string(clients) + (clients == 1 ? " client" : " clients");
            // These are rates and not times, so a ratio above 1 means that the preview server was
            // faster. MB here is 1,000,000 bytes.
            std::printf("%-44s %14.0f %14.0f %7.2fx\n", name.c_str(), preview_rate / 1e6, nginx_rate / 1e6,
                        preview_rate / nginx_rate);
        }
    }
    ::kill(nginx, SIGTERM);
    ::waitpid(nginx, nullptr, 0);
    fs::remove_all(folder);
}
