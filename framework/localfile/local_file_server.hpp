#pragma once

#include "framework/values/result.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumacast {

/// The local-file scheme: serves files of the local disk by absolute path over HTTP on
/// 127.0.0.1, so that the web view's media player, which loads only http(s), file and blob
/// URLs, can play and seek videos. Only a client that knows this run's random token and
/// names the server's own address in its Host header is served, with GET and HEAD only.
/// The server runs on a thread of its own with its own main context, so no window ever
/// waits for the disk; files are read in bounded chunks as the client takes them.
/// Every answer ends its connection, and a connection whose request has not arrived whole
/// within `request_time_limit` is closed, so no client, with or without the token, can leave
/// connections open on the server.
class LocalFileServer {
  public:
    static constexpr std::chrono::milliseconds default_request_time_limit{10'000};

    /// Starts the server on a free port; `scope_patterns` are the allowed path patterns.
    static Result<std::unique_ptr<LocalFileServer>>
    start(std::vector<std::string> scope_patterns,
          std::chrono::milliseconds request_time_limit = default_request_time_limit);

    /// Stops serving and joins the server's thread.
    ~LocalFileServer();

    LocalFileServer(const LocalFileServer&) = delete;
    LocalFileServer& operator=(const LocalFileServer&) = delete;

    /// "http://127.0.0.1:PORT/TOKEN/": a file's URL is this followed by its absolute path
    /// percent-encoded as one URL component. It holds the token: never log it.
    std::string url_prefix() const;

    /// The largest number of bytes read from a file for one write to a client.
    static constexpr std::uint64_t chunk_size = 256 * 1024;

  private:
    struct Impl;
    explicit LocalFileServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace lumacast
