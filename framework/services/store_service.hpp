#pragma once

#include "framework/calls/service.hpp"
#include "framework/services/store_file.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace lumacast {

/// The settings-store service ("store"): named JSON stores, each one file in the program's
/// data folder holding one JSON object. A page loads a store by its name and gets a number
/// for it; the same name gives the same number while the program runs. The stores' contents
/// live on the main thread; reading and writing their files runs in the background.
class StoreService : public Service {
  public:
    /// `folder` is where store names are resolved; absent when the system reports none.
    StoreService(Executor& executor, std::optional<std::filesystem::path> folder,
                 RenameFile rename = system_rename);
    /// Writes every open store once more.
    ~StoreService() override;

    std::string_view name() const override { return "store"; }
    void call(std::string_view operation, CommandCall& call) override;

    /// Writes every open store to its file now, on the calling thread.
    void flush_all();

    struct Store;
    struct Stores;

  private:
    Executor& m_executor;
    std::shared_ptr<Stores> m_stores;
};

/// Makes the service with the data folder of the context's identifier.
ServiceFactory make_store_service();

} // namespace lumacast
