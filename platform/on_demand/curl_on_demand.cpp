// The HTTP client's calls, answered by libcurl once the first of them is made: libcurl and the
// dozen libraries it needs (TLS, LDAP, SSH, ...) are not loaded before the first screen, which
// makes no request. Without the library every call fails as libcurl's own calls fail.
#define CURL_DISABLE_TYPECHECK
#include "library_on_demand.h"

#include <cstdarg>
#include <curl/curl.h>

namespace {
// constinit makes the compiler reject a start-up initialiser here, so a call made while other
// globals are still being built finds the object ready.
constinit tamsu::platform::LibraryOnDemand library("libcurl.so.4");
} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    // The macro keeps the address in a static of this function: the first call pays for the
    // lookup, and a null found then stays, so a failed load is not tried again.
    TAMSU_ON_DEMAND_CALL(library, curl_global_init, CURLE_FAILED_INIT, flags);
}

CURL* curl_easy_init() {
    TAMSU_ON_DEMAND_CALL(library, curl_easy_init, nullptr);
}

void curl_easy_cleanup(CURL* handle) {
    // `void()` is an expression of type void, so the macro's `return` with two alternatives
    // compiles in a function without a result; without the library the call does nothing.
    TAMSU_ON_DEMAND_CALL(library, curl_easy_cleanup, void(), handle);
}

void curl_easy_reset(CURL* handle) {
    TAMSU_ON_DEMAND_CALL(library, curl_easy_reset, void(), handle);
}

CURLcode curl_easy_perform(CURL* handle) {
    TAMSU_ON_DEMAND_CALL(library, curl_easy_perform, CURLE_FAILED_INIT, handle);
}

char const* curl_easy_strerror(CURLcode code) {
    TAMSU_ON_DEMAND_CALL(library, curl_easy_strerror, "libcurl.so.4 cannot be loaded", code);
}

// A variadic function cannot hand its arguments on as they came, so the macro does not fit here:
// the one value is taken out by its type and passed on afresh.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    static auto* const real = library.function<decltype(::curl_easy_setopt)>("curl_easy_setopt");
    if (real == nullptr)
        return CURLE_FAILED_INIT;
    std::va_list arguments;
    va_start(arguments, option);
    // CURLOPT_TIMEOUT, 13, is read as long; CURLOPT_URL, 10002, as a pointer;
    // CURLOPT_INFILESIZE_LARGE, 30115, as curl_off_t; blobs, from 40000, as pointers again. Taking
    // out another type than the caller passed would be undefined behaviour.
    CURLcode result;
    // Every option takes one value, of the type that the range of its number says.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(handle, option, va_arg(arguments, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = real(handle, option, va_arg(arguments, curl_off_t));
    else
        result = real(handle, option, va_arg(arguments, void*));
    // The result waits in a variable because va_end has to run before the function returns.
    va_end(arguments);
    return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    static auto* const real = library.function<decltype(::curl_easy_getinfo)>("curl_easy_getinfo");
    // Nothing is written through the caller's pointer on this path, so the code must be checked
    // before the value is read.
    if (real == nullptr)
        return CURLE_FAILED_INIT;
    std::va_list arguments;
    va_start(arguments, info);
    // Every item is written through the one pointer that follows it.
    CURLcode const result = real(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

void curl_free(void* pointer) {
    TAMSU_ON_DEMAND_CALL(library, curl_free, void(), pointer);
}

curl_slist* curl_slist_append(curl_slist* list, char const* text) {
    TAMSU_ON_DEMAND_CALL(library, curl_slist_append, nullptr, list, text);
}

void curl_slist_free_all(curl_slist* list) {
    TAMSU_ON_DEMAND_CALL(library, curl_slist_free_all, void(), list);
}

CURLM* curl_multi_init() {
    TAMSU_ON_DEMAND_CALL(library, curl_multi_init, nullptr);
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    TAMSU_ON_DEMAND_CALL(library, curl_multi_cleanup, CURLM_INTERNAL_ERROR, multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    TAMSU_ON_DEMAND_CALL(library, curl_multi_add_handle, CURLM_INTERNAL_ERROR, multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    TAMSU_ON_DEMAND_CALL(library, curl_multi_remove_handle, CURLM_INTERNAL_ERROR, multi, handle);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    TAMSU_ON_DEMAND_CALL(library, curl_multi_perform, CURLM_INTERNAL_ERROR, multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extra_count, int timeout_ms,
                          int* ready) {
    // Without the library this returns at once, without waiting `timeout_ms`, and `ready` is not
    // written.
    TAMSU_ON_DEMAND_CALL(library, curl_multi_poll, CURLM_INTERNAL_ERROR, multi, extra, extra_count,
                         timeout_ms, ready);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    TAMSU_ON_DEMAND_CALL(library, curl_multi_info_read, nullptr, multi, left);
}

CURLU* curl_url() {
    TAMSU_ON_DEMAND_CALL(library, curl_url, nullptr);
}

void curl_url_cleanup(CURLU* url) {
    TAMSU_ON_DEMAND_CALL(library, curl_url_cleanup, void(), url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
    // Without the library `*text` is left as it was. A string that the library hands out goes back
    // through curl_free, which reaches the same loaded copy.
    TAMSU_ON_DEMAND_CALL(library, curl_url_get, CURLUE_OUT_OF_MEMORY, url, part, text, flags);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, char const* text, unsigned int flags) {
    TAMSU_ON_DEMAND_CALL(library, curl_url_set, CURLUE_OUT_OF_MEMORY, url, part, text, flags);
}

} // extern "C"
