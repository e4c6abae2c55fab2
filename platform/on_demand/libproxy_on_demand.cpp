// libproxy's calls, answered once the first proxy lookup is made: the start asks no proxy. Without
// the library no factory is made, which its callers take as no proxy.
#include "library_on_demand.h"

#include <proxy.h>

namespace {
constinit tamsu::platform::LibraryOnDemand library("libproxy.so.1");
} // namespace

extern "C" {

pxProxyFactory* px_proxy_factory_new() {
    TAMSU_ON_DEMAND_CALL(library, px_proxy_factory_new, nullptr);
}

char** px_proxy_factory_get_proxies(pxProxyFactory* factory, char const* url) {
    TAMSU_ON_DEMAND_CALL(library, px_proxy_factory_get_proxies, nullptr, factory, url);
}

void px_proxy_factory_free_proxies(char** proxies) {
    TAMSU_ON_DEMAND_CALL(library, px_proxy_factory_free_proxies, void(), proxies);
}

void px_proxy_factory_free(pxProxyFactory* factory) {
    TAMSU_ON_DEMAND_CALL(library, px_proxy_factory_free, void(), factory);
}

} // extern "C"
