// Serves the files of a folder over HTTP on 127.0.0.1 for the end-to-end tests.
// Usage: korvix_test_http_server FOLDER PORT_FILE SECONDS
// Writes the chosen port to PORT_FILE, the request targets to FOLDER/requests.log (one a line),
// and ends after SECONDS or on SIGTERM.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "local_http_server.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: korvix_test_http_server FOLDER PORT_FILE SECONDS\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int seconds = std::atoi(argv[3]);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);

    korvix::testing::LocalHttpServer server{std::chrono::seconds(seconds)};
    server.set_fallback([folder](const std::string& path) -> std::optional<korvix::testing::Route> {
        if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return std::nullopt;
        const std::filesystem::path file = folder / path.substr(1);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        korvix::testing::Route route;
        route.body = body.str();
        return route;
    });
    {
        const std::string tmp = std::string(argv[2]) + ".tmp";
        std::ofstream(tmp) << server.port() << "\n";
        std::filesystem::rename(tmp, argv[2]);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    size_t logged = 0;
    while (!stop_requested && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto requests = server.requests();
        if (requests.size() == logged) continue;
        std::ofstream log(folder / "requests.log", std::ios::app);
        for (; logged < requests.size(); ++logged) log << requests[logged] << "\n";
    }
    server.stop();
    return 0;
}
