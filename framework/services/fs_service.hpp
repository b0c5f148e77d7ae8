#pragma once

#include "framework/calls/service.hpp"
#include "framework/permissions/file_scope.hpp"

#include <memory>

namespace lumacast {

/// The file-system service ("fs"): exists, read_dir, stat, read_file, read_text_file,
/// open_lines, next_lines and mkdir. Every path a call names is decided by the configured
/// scope and the service's own before anything touches it; the work runs in the background
/// and answers on the main thread. Only regular files are read: a named pipe or a device
/// fails with what it is.
class FsService : public Service {
  public:
    FsService(Executor& executor, FileScope configured);
    ~FsService() override;

    std::string_view name() const override { return "fs"; }
    void call(std::string_view operation, CommandCall& call) override;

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
