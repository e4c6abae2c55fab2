/*
 * Downloads one image with libcurl under limits on address, size, time, redirects and type.
 * `fetch_web_image` sets up a handle and a `Transfer` on its stack, and libcurl passes that
 * `Transfer` to the two callbacks: one vets each address before a socket is made, the other
 * collects the body. The callbacks can only abort the transfer, so they leave flags that say why.
 * After the transfer these flags, the curl code, the HTTP status and the announced type are
 * checked in that order.
 */
#include "core/web_images/web_image_fetch.h"

#include "core/support/ascii_text.h"
#include "core/web_images/public_address.h"

#include <arpa/inet.h>
#include <array>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>

namespace tamsu {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// `call_once` makes concurrent first fetches wait until the global setup has finished, so no
// handle is made before it.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// SVG is left out: it is a document that may carry script, and a blob of it would have our
// page's origin.
constexpr std::array<std::string_view, 8> image_types{
    "image/png",  "image/jpeg", "image/gif",    "image/webp",
    "image/avif", "image/bmp",  "image/x-icon", "image/vnd.microsoft.icon"};

std::optional<std::string> image_type(char const* announced) {
    if (announced == nullptr)
        return std::nullopt;
    std::string_view type(announced);
    // Parameters are cut off and case is ignored, so "Image/PNG ; q=1" gives "image/png". Without
    // a ";" the whole text is kept.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.remove_suffix(1);
    std::string const lower = to_ascii_lower(type);
    for (std::string_view known : image_types)
        if (lower == known)
            return lower;
    return std::nullopt;
}

std::string address_text(sockaddr const* address) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address->sa_family == AF_INET) {
        auto const* ipv4 = reinterpret_cast<sockaddr_in const*>(address);
        inet_ntop(AF_INET, &ipv4->sin_addr, text.data(), text.size());
        return std::string(text.data()) + ":" + std::to_string(ntohs(ipv4->sin_port));
    }
    auto const* ipv6 = reinterpret_cast<sockaddr_in6 const*>(address);
    inet_ntop(AF_INET6, &ipv6->sin6_addr, text.data(), text.size());
    return "[" + std::string(text.data()) + "]:" + std::to_string(ntohs(ipv6->sin6_port));
}

// The state that one fetch shares with its callbacks. It refers to the request rather than copying
// it, so the request must outlive the transfer.
struct Transfer {
    WebImageRequest const& request;
    std::string body = {};
    bool too_long = false;
    bool refused_address = false;
};

// Every connection, the first and each redirect's, passes here with the address it is about to
// reach, so a name that resolves (or re-resolves) to this machine or the LAN is refused.
curl_socket_t open_checked_socket(void* transfer_data, curlsocktype, curl_sockaddr* address) {
    auto& transfer = *static_cast<Transfer*>(transfer_data);
    bool const allowed =
        is_public_address(&address->addr, address->addrlen) ||
        (transfer.request.allowed_address && (address->family == AF_INET || address->family == AF_INET6) &&
         address_text(&address->addr) == *transfer.request.allowed_address);
    if (!allowed) {
        // The flag stays set even if libcurl goes on to try another address of the same host, so
        // one refused address fails the whole fetch.
        transfer.refused_address = true;
        return CURL_SOCKET_BAD;
    }
    // SOCK_CLOEXEC keeps the connection from being inherited by programs this process starts.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* transfer_data) {
    auto& transfer = *static_cast<Transfer*>(transfer_data);
    std::size_t const length = size * count;
    // A body of exactly `max_bytes` still passes. Returning fewer bytes than were offered makes
    // libcurl abort the transfer.
    if (transfer.body.size() + length > transfer.request.max_bytes) {
        transfer.too_long = true;
        return 0;
    }
    transfer.body.append(data, length);
    return length;
}

} // namespace

std::optional<std::string> web_image_test_address() {
    char const* value = std::getenv("TAMSU_TEST_WEB_IMAGE_ADDRESS");
    // An empty variable counts as unset.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

Result<WebImage> fetch_web_image(WebImageRequest const& request) {
    // A URL without ":" yields its whole text here and so fails the scheme test.
    std::string const scheme = to_ascii_lower(std::string_view(request.url).substr(0, request.url.find(':')));
    if (scheme != "http" && scheme != "https")
        return Error("could not load the image: only http and https addresses are fetched");
    init_curl_once();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return Error("could not load the image: the HTTP client could not be made");
    CURL* curl = handle.get();
    Transfer transfer{request};
    std::array<char, CURL_ERROR_SIZE> reason{};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets are chosen by the server, so they are held to the same two schemes as the
    // first URL.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The library sends no credentials of ours here, so it may follow redirects itself; each new
    // connection still passes the address check.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
    // Through a proxy the check would see the proxy, not the server.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // This limit covers the whole transfer, redirects included, not each request on its own.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Stops early when the server announces too large a length; `take_body` counts the bytes that
    // really arrive, for answers that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason.data());

    CURLcode const code = curl_easy_perform(curl);
    // The flags come before the curl code, which would report a refused socket or a short write
    // only as a general connection or write error.
    if (transfer.refused_address)
        return Error("could not load the image: its address is not on the public internet");
    if (transfer.too_long || code == CURLE_FILESIZE_EXCEEDED)
        return Error("could not load the image: it is larger than " + std::to_string(request.max_bytes) +
                     " bytes");
    if (code == CURLE_TOO_MANY_REDIRECTS)
        return Error("could not load the image: more than " + std::to_string(request.max_redirects) +
                     " redirects");
    if (code != CURLE_OK)
        return Error(std::string("could not load the image: ") +
                     (reason[0] != '\0' ? reason.data() : curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // An HTTP error such as 404 still counts as a completed transfer for libcurl, so the status
    // needs its own test.
    if (status < 200 || status > 299)
        return Error("could not load the image: the server answered " + std::to_string(status));
    char const* announced = nullptr;
    // The text belongs to the handle; `image_type` returns its own string, which remains valid
    // after the handle is cleaned up.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &announced);
    auto type = image_type(announced);
    if (!type)
        return Error("could not load the image: the server did not send an image");
    return WebImage{std::move(*type), std::move(transfer.body)};
}

} // namespace tamsu
