#pragma once
// A small HTTP/1.1 server for tests: bound to 127.0.0.1 on a port the system picks, one thread per
// connection, a table of answers by path, a log of the requests, and a bounded life. POSIX
// sockets, or Winsock on Windows.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace korvix::testing {

struct Route {
    Route() = default;
    Route(int status_code, std::string text) : status(status_code), body(std::move(text)) {}
    static Route redirect(int status_code, std::string location) {
        Route r(status_code, "");
        r.headers.emplace_back("Location", std::move(location));
        return r;
    }

    int status = 200;
    std::string body;
    // Without a length the body ends when the connection closes.
    bool send_length = true;
    std::vector<std::pair<std::string, std::string>> headers;
    // Waits before the answer's head.
    std::chrono::milliseconds delay{0};
    // A slow body: this many bytes at a time, with the pause between them.
    size_t chunk = 0;
    std::chrono::milliseconds pause{0};
    // Sends this many bytes of the body, then keeps the connection open and silent.
    std::optional<size_t> stall_after;
    // A body that is not served from memory: this many bytes of a repeating pattern.
    std::optional<size_t> generated;
    // A body without a length that never ends: the pattern sent until the client goes or the
    // server stops.
    bool endless = false;
};

class LocalHttpServer {
public:
    // A socket: a descriptor on POSIX, a SOCKET on Windows; -1 when there is none.
    using Socket = std::intptr_t;

    explicit LocalHttpServer(std::chrono::seconds lifetime = std::chrono::seconds(60));
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path = "") const;
    // The answer for a path (the request target without its query).
    void set(const std::string& path, Route route);
    // Asked for paths without an entry; 404 when it gives nothing.
    void set_fallback(std::function<std::optional<Route>(const std::string& path)> fallback);
    // Request targets (path and query) in arrival order.
    std::vector<std::string> requests() const;
    // Requests whose path (without query) is the given one.
    size_t count(std::string_view path) const;
    // Ends every connection and stops accepting; the destructor does it too.
    void stop();

    // The bytes of a generated body of the given size.
    static std::string generated_body(size_t size);

private:
    void accept_loop();
    void serve(Socket fd);
    // Sleeps unless the server stops first; false when it stopped.
    bool pause(std::chrono::milliseconds ms);
    bool send_all(Socket fd, std::string_view bytes);

    Socket listener_ = -1;
    uint16_t port_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Route> routes_;
    std::function<std::optional<Route>(const std::string&)> fallback_;
    std::vector<std::string> requests_;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

}  // namespace korvix::testing
