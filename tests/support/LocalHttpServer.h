#pragma once
// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests of code that
// posts to a collector. Each request is read whole (headers and a
// Content-Length body), kept, and answered by the next entry of a script: a
// status code, a connection closed without an answer, or no answer at all
// until the client gives up. Past the script every request gets 200.
// One connection at a time, bounded waits everywhere; it stops on destruction.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class LocalHttpServer {
public:
    enum class Reply { Status, Drop, Silence };
    struct Step {
        Reply reply = Reply::Status;
        int status = 200;
    };
    struct Request {
        std::string method, path, contentType, body;
        int answeredWith = 0;  // the status sent, 0 when none was
    };

    LocalHttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0) {
            ::close(listen_);
            listen_ = -1;
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool ok() const { return port_ > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Script(std::vector<Step> steps) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_.assign(steps.begin(), steps.end());
    }
    std::vector<Request> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Waits (at most `seconds`) until `done(requests)` holds.
    template <class Pred>
    bool WaitFor(Pred done, double seconds = 20) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done(requests())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done(requests());
    }

private:
    // Reads until `n` more bytes or the end of the headers have arrived; false on close, error or stop.
    bool ReadSome(int fd, std::string& buffer) {
        for (int waited = 0; waited < 20000 && !stop_; waited += 50) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 50);
            if (r < 0) return false;
            if (r == 0) continue;
            char chunk[65536];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    static std::string Header(const std::string& head, const std::string& name) {
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t at = lower.find("\r\n" + name + ":");
        if (at == std::string::npos) return "";
        std::size_t start = at + name.size() + 3;
        std::size_t end = head.find("\r\n", start);
        std::string v = head.substr(start, end - start);
        while (!v.empty() && v.front() == ' ') v.erase(v.begin());
        return v;
    }

    void Handle(int fd) {
        std::string buffer;
        for (;;) {  // keep-alive: several requests may come on one connection
            std::size_t headEnd;
            while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
                if (!ReadSome(fd, buffer)) return;
            std::string head = buffer.substr(0, headEnd);
            std::size_t length = std::strtoul(Header(head, "content-length").c_str(), nullptr, 10);
            while (buffer.size() < headEnd + 4 + length)
                if (!ReadSome(fd, buffer)) return;
            Request req;
            std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
            req.method = head.substr(0, sp1);
            req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
            req.contentType = Header(head, "content-type");
            req.body = buffer.substr(headEnd + 4, length);
            buffer.erase(0, headEnd + 4 + length);
            Step step;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!script_.empty()) {
                    step = script_.front();
                    script_.pop_front();
                }
                if (step.reply == Reply::Status) req.answeredWith = step.status;
                requests_.push_back(req);
            }
            if (step.reply == Reply::Drop) return;
            if (step.reply == Reply::Silence) {
                // Hold the line until the client hangs up (its timeout) or the server stops.
                std::string ignored;
                while (ReadSome(fd, ignored)) {}
                return;
            }
            std::string body = step.status / 100 == 2 ? "{}" : "{\"message\":\"scripted failure\"}";
            std::string reply = "HTTP/1.1 " + std::to_string(step.status) + " X\r\nContent-Type: application/json\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return;
        }
    }

    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            Handle(fd);
            ::close(fd);
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::deque<Step> script_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace test_support
