#include "local_http_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <stdexcept>

namespace korvix::testing {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
using socklen_t = int;
constexpr int kNoSignal = 0;
constexpr int kShutSend = SD_SEND;
int poll_one(LocalHttpServer::Socket fd, int ms, bool write = false) {
    WSAPOLLFD p{static_cast<SOCKET>(fd), static_cast<SHORT>(write ? POLLWRNORM : POLLRDNORM), 0};
    return WSAPoll(&p, 1, ms);
}
void close_socket(LocalHttpServer::Socket fd) { ::closesocket(static_cast<SOCKET>(fd)); }
bool interrupted() { return false; }
bool would_block() { return WSAGetLastError() == WSAEWOULDBLOCK; }
void set_nonblocking(LocalHttpServer::Socket fd) {
    u_long on = 1;
    ::ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &on);
}
// Winsock needs starting once per process; the count it keeps makes a second start harmless.
void start_sockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup");
}
#else
using NativeSocket = int;
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutSend = SHUT_WR;
int poll_one(LocalHttpServer::Socket fd, int ms, bool write = false) {
    pollfd p{static_cast<int>(fd), static_cast<short>(write ? POLLOUT : POLLIN), 0};
    return ::poll(&p, 1, ms);
}
void close_socket(LocalHttpServer::Socket fd) { ::close(static_cast<int>(fd)); }
bool interrupted() { return errno == EINTR; }
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }
void set_nonblocking(LocalHttpServer::Socket fd) {
    ::fcntl(static_cast<int>(fd), F_SETFL, ::fcntl(static_cast<int>(fd), F_GETFL) | O_NONBLOCK);
}
void start_sockets() {}
#endif

NativeSocket native(LocalHttpServer::Socket fd) { return static_cast<NativeSocket>(fd); }

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::chrono::seconds lifetime)
    : deadline_(std::chrono::steady_clock::now() + lifetime) {
    start_sockets();
#ifdef _WIN32
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket");
    // The port stays this server's alone while it listens.
    BOOL exclusive = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    listener_ = static_cast<Socket>(s);
#else
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket");
#endif
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(native(listener_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(native(listener_), 64) != 0) {
        close_socket(listener_);
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof addr;
    ::getsockname(native(listener_), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

LocalHttpServer::~LocalHttpServer() { stop(); }

void LocalHttpServer::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !acceptor_.joinable()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& t : workers) t.join();
    if (listener_ >= 0) close_socket(listener_);
    listener_ = -1;
}

std::string LocalHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LocalHttpServer::set(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

void LocalHttpServer::set_fallback(std::function<std::optional<Route>(const std::string&)> fallback) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(fallback);
}

std::vector<std::string> LocalHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t LocalHttpServer::count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const std::string& r : requests_)
        if (std::string_view(r).substr(0, r.find('?')) == path) ++n;
    return n;
}

std::string LocalHttpServer::generated_body(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return body;
}

bool LocalHttpServer::pause(std::chrono::milliseconds ms) {
    std::unique_lock lock(mutex_);
    const auto until = std::min(std::chrono::steady_clock::now() + ms, deadline_);
    wake_.wait_until(lock, until, [this] { return stopping_; });
    return !stopping_ && std::chrono::steady_clock::now() < deadline_;
}

bool LocalHttpServer::send_all(Socket fd, std::string_view bytes) {
    // The socket does not block: a client that stops reading without closing the connection
    // must not keep stop() waiting.
    while (!bytes.empty()) {
        const int step = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
        const auto n = ::send(native(fd), bytes.data(), step, kNoSignal);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && interrupted()) continue;
        if (n < 0 && would_block()) {
            poll_one(fd, 50, true);
            std::lock_guard lock(mutex_);
            if (stopping_ || std::chrono::steady_clock::now() >= deadline_) return false;
            continue;
        }
        return false;
    }
    return true;
}

void LocalHttpServer::accept_loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || std::chrono::steady_clock::now() >= deadline_) return;
        }
        if (poll_one(listener_, 50) <= 0) continue;
#ifdef _WIN32
        const SOCKET accepted = ::accept(native(listener_), nullptr, nullptr);
        if (accepted == INVALID_SOCKET) continue;
        const Socket fd = static_cast<Socket>(accepted);
#else
        const Socket fd = ::accept4(native(listener_), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
#endif
        set_nonblocking(fd);
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] {
            serve(fd);
            close_socket(fd);
        });
    }
}

void LocalHttpServer::serve(Socket fd) {
    // The request head; its body (if any) is not read.
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (poll_one(fd, 50) <= 0) {
            std::lock_guard lock(mutex_);
            if (stopping_ || std::chrono::steady_clock::now() >= deadline_) return;
            continue;
        }
        const auto n = ::recv(native(fd), buffer, sizeof buffer, 0);
        if (n < 0 && (interrupted() || would_block())) continue;
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    const std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string path = target.substr(0, target.find('?'));

    std::optional<Route> found;
    std::function<std::optional<Route>(const std::string&)> fallback;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(target);
        if (auto it = routes_.find(path); it != routes_.end()) found = it->second;
        fallback = fallback_;
    }
    if (!found && fallback) found = fallback(path);
    Route route = found ? *found : Route{404, "not found\n"};
    const std::string body = route.generated ? generated_body(*route.generated) : route.body;

    if (route.delay.count() > 0 && !pause(route.delay)) return;
    std::string out = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) + "\r\n";
    for (const auto& [name, value] : route.headers) out += name + ": " + value + "\r\n";
    if (route.send_length && !route.endless) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!send_all(fd, out)) return;

    if (route.endless) {
        const std::string block = generated_body(64 * 1024);
        while (send_all(fd, block)) {
        }
        return;
    }
    std::string_view rest = body;
    if (route.stall_after) {
        if (!send_all(fd, rest.substr(0, *route.stall_after))) return;
        while (pause(std::chrono::milliseconds(200))) {
        }
        return;
    }
    const size_t step = route.chunk ? route.chunk : rest.size();
    while (!rest.empty()) {
        if (!send_all(fd, rest.substr(0, step))) return;
        rest.remove_prefix(std::min(step, rest.size()));
        if (!rest.empty() && route.pause.count() > 0 && !pause(route.pause)) return;
    }
    ::shutdown(native(fd), kShutSend);
    // Let the client read to the end before the socket closes.
    poll_one(fd, 1000);
}

}  // namespace korvix::testing
