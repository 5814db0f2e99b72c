#pragma once
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/OstrelJSON.hpp"

namespace ostrel::test {

// The backend's answer that carries a session: the tokens, when the access token runs out, and the user.
inline std::string sessionAnswer(const std::string& userId, const std::string& access, std::int64_t expiresAtS,
                                 OstrelJSON::Json appMetadata = OstrelJSON::Json::object(),
                                 const std::string& refresh = "refresh-1") {
    const OstrelJSON::Json user = {
        {"id", userId}, {"email", "mira@example.com"}, {"app_metadata", std::move(appMetadata)}};
    return OstrelJSON::Json{
        {"access_token", access}, {"refresh_token", refresh}, {"expires_at", expiresAtS}, {"user", user}}
        .dump();
}

// The hosted auth backend on 127.0.0.1, served from a thread of its own: a table of canned answers by
// "<path>?<query>", every request recorded. A route marked `hang` never answers (until the backend stops); a held
// request answers when the test releases it. Like the real service, it refuses a POST that is not JSON.
class FakeAuthBackend {
public:
    struct Reply {
        int status = 200;
        std::string body = "{}";
        bool hang = false;
    };
    struct Request {
        std::string target;  // path, and "?query" when there is one
        std::string apikey;
        std::string authorization;
        std::string contentType;
        std::string body;
    };

    FakeAuthBackend() {
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        server_.Post(
            ".*", [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only ends a server that runs, so the backend is ready only once it does.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FakeAuthBackend() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // An address on which nothing listens: connections are refused. The port stays bound (never listened on)
    // for the test process's life, so no other server started meanwhile on this machine can take it.
    static std::string closedUrl() {
        static const int port = [] {
            const int held = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            ::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address);
            ::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length);
            return static_cast<int>(ntohs(address.sin_port));
        }();
        return "http://127.0.0.1:" + std::to_string(port);
    }

    void route(const std::string& target, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[target] = std::move(reply);
    }

    // The next request to `target` that arrives waits for release() before it answers; later ones answer at once.
    void holdNext(const std::string& target) {
        std::lock_guard lock(mutex_);
        held_.insert(target);
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++releases_;
        }
        released_.notify_all();
    }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void handle(const httplib::Request& request, httplib::Response& response) {
        std::string target = request.path;
        std::string query;
        for (const auto& [key, value] : request.params) query += (query.empty() ? "" : "&") + key + "=" + value;
        if (!query.empty()) target += "?" + query;
        std::unique_lock lock(mutex_);
        requests_.push_back({target, request.get_header_value("apikey"), request.get_header_value("Authorization"),
                             request.get_header_value("Content-Type"), request.body});
        auto found = routes_.find(target);
        Reply reply = found == routes_.end() ? Reply{404, R"({"msg":"no route"})"} : found->second;
        if (request.get_header_value("Content-Type") != "application/json") {
            reply = {415, R"({"error_code":"bad_content_type","msg":"Content-Type must be application/json"})"};
        }
        if (reply.hang) {
            released_.wait(lock, [this] { return stopping_; });
            return;
        }
        if (held_.erase(target) > 0) {
            const int releases = releases_;
            released_.wait(lock, [this, releases] { return stopping_ || releases_ != releases; });
            if (stopping_) return;
        }
        response.status = reply.status;
        response.set_content(reply.body, "application/json");
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::map<std::string, Reply> routes_;
    std::set<std::string> held_;
    int releases_ = 0;
    std::vector<Request> requests_;
};

}  // namespace ostrel::test
