/*
 * Starts the HTTP service on the loopback address and serves until SIGINT or SIGTERM. It parses
 * the options and every --fault flag, exiting with code 2 on a bad one, then binds the port. It
 * builds the shared ServiceState with its accounts and startup faults and registers all route
 * groups on one Router. Exit code 1 means it could not bind or that listening failed.
 */
#include "options.h"
#include "routes.h"
#include "service_state.h"

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <thread>

using namespace talvoren::service;

namespace
{
constexpr const char* host = "127.0.0.1";

// SIGINT and SIGTERM are blocked in every thread and taken by one waiting thread, which stops
// the server; the main thread then returns from listening and exits normally.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset (&set);
    sigaddset (&set, SIGINT);
    sigaddset (&set, SIGTERM);
    return set;
}

void addAccounts (ServiceState& state, const ServiceOptions& options)
{
    if (options.demoAccount)
        state.accounts.put (demoEmail, demoPassword, demoCredits);
    for (const auto& account : options.accounts)
        state.accounts.put (account.email, account.password, account.credits);
    // Every account put above, both the demo one and the --account ones, is in place before
    // keepAsInitial runs.
    state.accounts.keepAsInitial();
}
} // namespace

int main (int argc, char** argv)
{
    ServiceOptions options;
    std::string error;
    switch (parseOptions (argc, argv, options, error))
    {
        case ParseResult::help: std::cout << usageText(); return 0;
        case ParseResult::error: std::cerr << "tessun-service: " << error << "\n\n" << usageText(); return 2;
        case ParseResult::run: break;
    }

    std::vector<FaultRule> faults;
    for (const auto& text : options.faults)
    {
        FaultRule fault;
        if (! parseFaultFlag (text, fault, error))
        {
            std::cerr << "tessun-service: --fault " << text << ": " << error << "\n";
            return 2;
        }
        faults.push_back (fault);
    }

    auto signals = stopSignals();
    // The mask is set before any thread exists, so the server's worker threads and the stopper
    // inherit it and the two signals reach only sigwait. SIGPIPE is ignored so that writing to a
    // closed connection returns an error instead of ending the process.
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    std::signal (SIGPIPE, SIG_IGN);

    httplib::Server server;
    int threads = options.threads;
    // httplib calls this to make its task queue, giving a pool of --threads workers.
    server.new_task_queue = [threads] { return new httplib::ThreadPool (static_cast<std::size_t> (threads)); };
    server.set_payload_max_length (4 * 1024 * 1024);
    // Headers and body go out in separate writes; without this, delayed ACKs add 40 ms per answer.
    server.set_tcp_nodelay (true);

    int port = options.port;
    // With port 0, httplib picks a free port and returns it. A failed fixed bind becomes -1, so
    // both kinds of failure reach the check below, whose message shows the requested port (0 when
    // any port was wanted).
    if (port == 0)
        port = server.bind_to_any_port (host);
    else if (! server.bind_to_port (host, port))
        port = -1;
    if (port <= 0)
    {
        std::cerr << "tessun-service: cannot listen on " << host << ":" << options.port << "\n";
        return 1;
    }

    // Built from the bound port, so with --port 0 it names the port actually chosen.
    std::string origin = std::string ("http://") + host + ":" + std::to_string (port);
    auto state = std::make_unique<ServiceState> (options, origin);
    addAccounts (*state, options);
    state->startupFaults = faults;
    for (const auto& fault : faults)
        state->faults.set (fault);

    Router router (server, state->requests, state->faults);
    addCatalogueRoutes (router, *state);
    addAccountRoutes (router, *state);
    addCommerceRoutes (router, *state);
    addPluginRoutes (router, *state);
    addMediaRoutes (router, *state);
    addPageRoutes (router, *state);
    addTestControlRoutes (router, *state);
    router.addFallbacks();

    std::atomic<bool> signalled { false };
    std::thread stopper ([&server, &signalled, signals] {
        int received = 0;
        sigwait (&signals, &received);
        // Set before stop() so that the main thread can tell a signal stop from a server failure.
        signalled = true;
        server.stop();
    });

    std::cerr << "tessun-service: " << state->catalogue.samples.size() << " samples in "
              << state->catalogue.packs.size() << " packs (seed " << options.seed << ")\n";
    std::cout << "Listening on " << origin << std::endl;

    bool served = server.listen_after_bind();

    // listen_after_bind also returns when the server fails; wake the waiting thread then.
    if (! signalled)
        pthread_kill (stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}
