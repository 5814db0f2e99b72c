#pragma once
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

// An HTTP server on 127.0.0.1 that records every request and answers with the statuses it is given
// (200 once they run out). It runs on a thread of its own; the test reads what it recorded.
class LoopbackHttp {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string contentEncoding;
        std::string contentType;
        std::string body;
    };

    // Listens on `port`, or on a free one when it is 0.
    explicit LoopbackHttp(int port = 0) {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            requests_.push_back({request.method, request.path, request.get_header_value("Content-Encoding"),
                                 request.get_header_value("Content-Type"), request.body});
            int status = 200;
            if (!statuses_.empty()) {
                status = statuses_.front();
                statuses_.pop_front();
            }
            response.status = status;
            response.set_content("{}", "application/json");
        };
        server_.Post(".*", handler);
        server_.Get(".*", handler);
        if (port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", port)) {
            port_ = port;
        }
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server_.set_keep_alive_max_count(1);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server that has started listening.
        while (port_ > 0 && !server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHttp() {
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answerNext(std::vector<int> statuses) {
        std::lock_guard lock(mutex_);
        statuses_.insert(statuses_.end(), statuses.begin(), statuses.end());
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::deque<int> statuses_;
};

}  // namespace ostrel::test
