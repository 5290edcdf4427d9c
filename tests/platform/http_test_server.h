/*
 * HttpTestServer binds its socket in the constructor and starts a thread only when binding
 * succeeds. That thread runs Serve until the destructor sets stop_. Serve polls the listener and
 * open connections and hands each readable one to Answer, which logs the request and replies from
 * the route table. Routes and the request log are shared with the test thread under mutex_, and
 * connections_ is atomic.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 (an ephemeral port) for the download
// tests: started by the test, stopped when it goes out of scope. Each path
// answers as set: a body with a status, a transfer cut short (more bytes
// announced than sent), or a connection that is accepted and never answered.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellum::testing_support {

class HttpTestServer {
public:
    enum class Kind { kBody, kCut, kSilent };
    struct Route {
        Kind kind = Kind::kBody;
        int status = 200;
        std::string body;
    };

    HttpTestServer() {
        // Port 0 lets the kernel pick a free port, which getsockname reads back. If any step
        // fails, port_ stays 0 and no thread is started.
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listen_fd_, 16) != 0 ||
            ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HttpTestServer() {
        // Serve rechecks stop_ after each poll, which waits at most 50 ms, so the join does not
        // hang on an idle server.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        // held_ is written only by the server thread, so it is read here only after the join.
        for (int fd : held_)
            ::close(fd);
        if (listen_fd_ >= 0)
            ::close(listen_fd_);
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A replaced route applies from the next request on, even on a connection already open.
    void Set(const std::string& path, Route route) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(route);
    }
    void SetBody(const std::string& path, std::string body, int status = 200) {
        Set(path, Route{Kind::kBody, status, std::move(body)});
    }
    // Every request as received (request line and headers).
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    int connections() const { return connections_.load(); }

private:
    void Serve() {
        std::vector<int> open;
        while (!stop_) {
            std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
            for (int fd : open)
                fds.push_back({fd, POLLIN, 0});
            // On timeout or error, loop back to recheck stop_.
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            // Connections with no event this round are carried over. A newly accepted one is first
            // polled on the next round.
            std::vector<int> still;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    ++connections_;
                    still.push_back(fd);
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                const int fd = fds[i].fd;
                // Hang-up and error events also go to Answer, whose recv then fails so the socket
                // gets closed.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    still.push_back(fd);
                    continue;
                }
                // A connection that answered normally stays open for further requests on it.
                if (!Answer(fd))
                    ::close(fd);
                else
                    still.push_back(fd);
            }
            open = still;
        }
        for (int fd : open)
            ::close(fd);
    }

    // Reads one request and answers it; false when the connection is done.
    bool Answer(int fd) {
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the headers, and does not read any request body;
        // end of stream or an error ends the connection.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.append(buffer, static_cast<size_t>(n));
        }
        // The path is the second word of the request line; "GET /a.vpr HTTP/1.1" gives "/a.vpr". A
        // query string stays part of it, so the route key must match exactly.
        const size_t space = request.find(' ');
        const size_t end = request.find(' ', space + 1);
        const std::string path = request.substr(space + 1, end - space - 1);
        // Paths with no route get a 404 body.
        Route route{Kind::kBody, 404, "<html>not found</html>"};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            auto it = routes_.find(path);
            if (it != routes_.end())
                route = it->second;
        }
        if (route.kind == Kind::kSilent) {
            // The duplicate keeps the socket open after Serve closes fd on the false return, so
            // the client waits and gets no reply.
            held_.push_back(::dup(fd)); // kept open, never answered
            return false;
        }
        // A cut route announces 1000 bytes more than it sends; a 5-byte body claims 1005. Closing
        // the socket then ends the transfer short.
        const size_t announced = route.body.size() + (route.kind == Kind::kCut ? 1000 : 0);
        std::string reply = "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Length: " +
                            std::to_string(announced) + "\r\n\r\n" + route.body;
        size_t sent = 0;
        while (sent < reply.size()) {
            // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE in the test process; a failed
            // send just drops the connection.
            const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return route.kind != Kind::kCut; // a cut transfer closes the connection
    }

    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::vector<int> held_; // server thread only until joined
};

} // namespace vellum::testing_support
