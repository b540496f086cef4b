// SPDX-License-Identifier: MIT
// Preloaded into the tests of this folder: the first lookup of SlowHost takes LookupSeconds and
// then answers with the loopback address, as a name server that stopped answering for a while
// would. Every other lookup goes to the C library as usual.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

namespace {

constexpr const char *SlowHost = "slow-icons.corvane.test";
constexpr auto LookupSeconds = std::chrono::seconds(8);

// 0 before the slow lookup, 1 while it sleeps, 2 once it has answered.
std::atomic<int> g_phase { 0 };

} // namespace

extern "C" {

int CorvaneSlowLookupPhase()
{
    return g_phase;
}

int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result)
{
    using Getaddrinfo = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
    static const auto next = reinterpret_cast<Getaddrinfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node != nullptr && std::strcmp(node, SlowHost) == 0) {
        int before = 0;
        if (g_phase.compare_exchange_strong(before, 1)) {
            std::this_thread::sleep_for(LookupSeconds);
            g_phase = 2;
        }
        node = "127.0.0.1";
    }
    return next(node, service, hints, result);
}

} // extern "C"
