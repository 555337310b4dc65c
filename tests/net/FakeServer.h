#pragma once
// A small HTTP server on 127.0.0.1 (a free port) for client tests: routes are set before start().
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class FakeServer {
public:
    httplib::Server http;

    // Binds a loopback port (a free one for 0) and serves on a thread of its own.
    void start(int port = 0) {
        if (port == 0)
            port_ = http.bind_to_any_port("127.0.0.1");
        else
            port_ = http.bind_to_port("127.0.0.1", port) ? port : -1;
        thread_ = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeServer() { stop(); }
    void stop() {
        http.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int port_ = 0;
    std::thread thread_;
};

// A loopback port nothing listens on: bound for a moment, never listened on, then closed.
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}
