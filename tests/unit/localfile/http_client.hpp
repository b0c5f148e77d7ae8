// A plain HTTP/1.1 client over a loopback socket, enough to talk to the local-file server
// with any request line and headers, including ones a real client would never send.
#pragma once

#include "tests/support/percent_encode.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumacast::testing {

using testing_support::encode_component;

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;                           // unless the caller consumed it
    std::uint64_t body_length = 0;              // bytes received after the headers
    bool complete = false;                      // the body had the promised length
};

struct ServerAddress {
    std::uint16_t port = 0;
    std::string token;

    /// Splits "http://127.0.0.1:PORT/TOKEN/".
    static ServerAddress from_prefix(const std::string& prefix) {
        ServerAddress address;
        auto port_start = prefix.find(':', 5) + 1;
        auto slash = prefix.find('/', port_start);
        address.port = static_cast<std::uint16_t>(std::stoi(prefix.substr(port_start, slash - port_start)));
        address.token = prefix.substr(slash + 1, prefix.size() - slash - 2);
        return address;
    }
    std::string authority() const { return "127.0.0.1:" + std::to_string(port); }
};

class HttpConnection {
  public:
    explicit HttpConnection(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HttpConnection() { close(); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool connected() const { return m_fd >= 0; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool send(const std::string& request) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            auto n = ::send(m_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

    /// Reads the status line and headers of one answer.
    std::optional<HttpAnswer> read_head() {
        while (m_buffer.find("\r\n\r\n") == std::string::npos)
            if (!fill())
                return std::nullopt;
        auto end = m_buffer.find("\r\n\r\n");
        std::string head = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 4);
        HttpAnswer answer;
        auto line_end = head.find("\r\n");
        auto status_line = head.substr(0, line_end);
        answer.status = std::stoi(status_line.substr(status_line.find(' ') + 1, 3));
        std::size_t start = line_end == std::string::npos ? head.size() : line_end + 2;
        while (start < head.size()) {
            auto next = head.find("\r\n", start);
            if (next == std::string::npos)
                next = head.size();
            auto line = head.substr(start, next - start);
            auto colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (auto& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            answer.headers[name] = value;
            start = next + 2;
        }
        return answer;
    }

    /// Reads the body of `answer` by its Content-Length, handing each piece to `consume` or,
    /// without one, keeping it in `answer.body`.
    void read_body(HttpAnswer& answer, const std::function<void(std::string_view)>& consume = {}) {
        auto length =
            answer.headers.contains("content-length") ? std::stoull(answer.headers["content-length"]) : 0;
        while (answer.body_length < length) {
            if (m_buffer.empty() && !fill())
                return;
            auto take = std::min<std::uint64_t>(m_buffer.size(), length - answer.body_length);
            std::string_view piece(m_buffer.data(), take);
            if (consume)
                consume(piece);
            else
                answer.body.append(piece);
            answer.body_length += take;
            m_buffer.erase(0, take);
        }
        answer.complete = true;
    }

    /// Whether the other side ended the connection with nothing more to read.
    bool ended_by_server() { return m_buffer.empty() && !fill(); }

  private:
    bool fill() {
        char chunk[64 * 1024];
        auto n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, std::size_t(n));
        return true;
    }

    int m_fd = -1;
    std::string m_buffer;
};

/// Sends one request and reads the whole answer.
inline std::optional<HttpAnswer> http_request(std::uint16_t port, const std::string& request,
                                              bool head = false) {
    HttpConnection connection(port);
    if (!connection.connected() || !connection.send(request))
        return std::nullopt;
    auto answer = connection.read_head();
    if (answer && !head)
        connection.read_body(*answer);
    return answer;
}

} // namespace lumacast::testing
