#pragma once

#include "framework/calls/service.hpp"
#include "framework/permissions/file_scope.hpp"

#include <cstdint>
#include <memory>

namespace lumacast {

/// The most that read_file and read_text_file read of one file. A read is held whole in
/// memory, and its answer takes up to four times as much again.
inline constexpr std::uint64_t max_read_size = 256 * 1024 * 1024;

/// How many line readers (`open_lines`) one page may hold open at once. Each holds a file
/// descriptor until it is read to its end or its page ends.
inline constexpr std::size_t max_line_readers = 64;

/// The file-system service ("fs"): exists, read_dir, stat, read_file, read_text_file,
/// open_lines, next_lines and mkdir. Every path a call names is decided by the configured
/// scope and the service's own before anything touches it; the work runs in the background
/// and answers on the main thread. Only regular files are read: a named pipe or a device
/// fails with what it is. A read takes at most the length the file had when it was opened,
/// and fails when that, or what a file of /proc holds, is more than `read_limit`.
class FsService : public Service {
  public:
    FsService(Executor& executor, FileScope configured, std::uint64_t read_limit = max_read_size);
    ~FsService() override;

    std::string_view name() const override { return "fs"; }
    void call(std::string_view operation, CommandCall& call) override;
    /// Closes the line readers that the window's page left open.
    void page_ended(std::string_view window_label) override;

    struct State;

  private:
    Executor& m_executor;
    std::shared_ptr<State> m_state;
};

/// Makes the service from the context: the scope filed under "fs" in the permission set,
/// the service's "requireLiteralLeadingDot" option and the program's per-user folders. Fails
/// when a pattern of the scope does not compile.
ServiceFactory make_fs_service();

} // namespace lumacast
