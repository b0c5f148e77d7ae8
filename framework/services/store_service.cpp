#include "framework/services/store_service.hpp"

#include "framework/context.hpp"
#include "framework/permissions/user_folders.hpp"
#include "framework/services/call_args.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

namespace lumacast {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

struct StoreService::Store {
    fs::path path;
    ordered_json data = ordered_json::object();
    ordered_json defaults = ordered_json::object();

    // Saves may finish out of order on the worker threads; the newest content wins.
    std::mutex write_mutex;
    std::uint64_t saves_requested = 0;
    std::uint64_t saves_written = 0;

    Status write(std::uint64_t generation, const std::string& text, const RenameFile& rename) {
        std::lock_guard lock(write_mutex);
        if (generation <= saves_written)
            return success(); // a newer content is already on the disk
        Status written = write_store_file(path, text, rename);
        if (written)
            saves_written = generation;
        // Every failed write is told on standard error, also the one when the program ends
        // and no page is left to show it.
        if (!written)
            std::fprintf(stderr, "lumacast: %s\n", written.error().message.c_str());
        return written;
    }
};

// The stores that the service has loaded, and where and how their files are written; the calls'
// background tasks hold it too.
struct StoreService::Stores {
    std::optional<fs::path> folder;
    RenameFile rename;
    std::map<std::uint64_t, std::shared_ptr<Store>> by_id; // main thread only
    std::map<fs::path, std::uint64_t> by_path;
    std::uint64_t next_id = 1;

    // Opening files runs in the background; two loads of one name may cross.
    std::mutex open_mutex;
    std::set<fs::path> swept; // the files whose leftover temporaries are gone
};

namespace {

// A store name stays inside the data folder: relative, without "..", naming a file.
Result<fs::path> resolve(const std::optional<fs::path>& folder, const std::string& name) {
    if (!folder)
        return Error{"the program's data folder is unknown"};
    fs::path relative(name);
    if (relative.is_absolute())
        return Error{"invalid argument path: a store is named relative to the data folder"};
    for (const fs::path& component : relative) {
        if (component == "..")
            return Error{"invalid argument path: a store name may not leave the data folder"};
    }
    if (name.back() == '/' || relative.filename() == ".")
        return Error{"invalid argument path: a store name names a file"};
    return (*folder / relative).lexically_normal();
}

enum class Opening { Load, Reload };

// Reads a store's file in the background. The first open of a file in a run removes the
// temporaries of saves that never finished: no save of it can be under way yet. A file
// that is not one JSON object is kept under a name of its own and never written over; a
// load then starts the store afresh, so that changes reach the disk again, while a reload
// fails and keeps what the store holds.
Result<ordered_json> open_store_file(StoreService::Stores& stores, const fs::path& path, Opening opening) {
    std::lock_guard lock(stores.open_mutex);
    if (stores.swept.insert(path).second)
        remove_stale_temporaries(path, ::getpid());
    auto content = read_store_file(path);
    if (!content)
        return content.error();
    if (!content->unreadable)
        return std::move(content->data);

    auto kept = keep_unreadable_store_file(path);
    if (!kept)
        return Error{"cannot open the store " + path.string() + ": " + *content->unreadable + "; " +
                     kept.error().message};
    std::string outcome =
        opening == Opening::Load ? "the store starts afresh" : "the store keeps what it holds";
    std::fprintf(stderr, "lumacast: the store %s could not be read (%s); it is kept as %s and %s\n",
                 path.c_str(), content->unreadable->c_str(), kept->c_str(), outcome.c_str());
    if (opening == Opening::Reload)
        return Error{"cannot reload the store " + path.string() + ": " + *content->unreadable +
                     "; it is kept as " + kept->string()};
    return ordered_json::object();
}

} // namespace

StoreService::StoreService(Executor& executor, std::optional<fs::path> folder, RenameFile rename)
    : m_executor(executor), m_stores(std::make_shared<Stores>()) {
    m_stores->folder = std::move(folder);
    m_stores->rename = std::move(rename);
}

StoreService::~StoreService() {
    flush_all();
}

void StoreService::flush_all() {
    for (auto& [id, store] : m_stores->by_id) {
        std::uint64_t generation = ++store->saves_requested;
        store->write(generation, store_text(store->data), m_stores->rename);
    }
}

namespace {

// One call of an operation, with what it may work on: the store that its "rid" names, for
// every operation but the two that name a store by its file.
struct StoreRequest {
    const CallArgs& args;
    const Responder& responder;
    Executor& executor;
    std::shared_ptr<StoreService::Stores> stores;
    std::shared_ptr<StoreService::Store> store;
};

void load(const StoreRequest& request) {
    auto name = request.args.path("path");
    if (!name) {
        request.responder.fail(name.error().message);
        return;
    }
    auto defaults = request.args.optional_object("defaults");
    if (!defaults) {
        request.responder.fail(defaults.error().message);
        return;
    }
    auto path = resolve(request.stores->folder, *name);
    if (!path) {
        request.responder.fail(path.error().message);
        return;
    }
    auto& stores = request.stores;
    if (auto found = stores->by_path.find(*path); found != stores->by_path.end()) {
        request.responder.ok(std::to_string(found->second));
        return;
    }
    request.executor.run_in_background([&executor = request.executor, stores, path = *path,
                                        defaults = *defaults, responder = request.responder] {
        auto data = open_store_file(*stores, path, Opening::Load);
        executor.run_on_main([stores, path, defaults, responder, data = std::move(data)]() mutable {
            if (!data) {
                responder.fail(data.error().message);
                return;
            }
            // Two loads of one name may cross; the first to finish makes the store.
            if (auto found = stores->by_path.find(path); found != stores->by_path.end()) {
                responder.ok(std::to_string(found->second));
                return;
            }
            auto store = std::make_shared<StoreService::Store>();
            store->path = path;
            if (defaults)
                store->defaults = *defaults;
            // A new file starts from the defaults; a stored file keeps what it holds.
            store->data = data->empty() ? store->defaults : std::move(*data);
            for (auto& [key, value] : store->defaults.items()) {
                if (!store->data.contains(key))
                    store->data[key] = value;
            }
            std::uint64_t id = stores->next_id++;
            stores->by_id.emplace(id, std::move(store));
            stores->by_path.emplace(path, id);
            responder.ok(std::to_string(id));
        });
    });
}

void get_store(const StoreRequest& request) {
    auto name = request.args.path("path");
    if (!name) {
        request.responder.fail(name.error().message);
        return;
    }
    auto path = resolve(request.stores->folder, *name);
    if (!path) {
        request.responder.fail(path.error().message);
        return;
    }
    auto found = request.stores->by_path.find(*path);
    request.responder.ok(found == request.stores->by_path.end() ? "null" : std::to_string(found->second));
}

// The operations on one key: the entry is `data.end()` when the key is not there.
using KeyOperation = Reply (*)(ordered_json& data, ordered_json::iterator entry, const std::string& key,
                               const CallArgs& args);

template <KeyOperation operate> void on_key(const StoreRequest& request) {
    auto key = request.args.string("key");
    if (!key) {
        request.responder.fail(key.error().message);
        return;
    }
    ordered_json& data = request.store->data;
    request.responder.respond(operate(data, data.find(*key), *key, request.args));
}

Reply get_value(ordered_json& data, ordered_json::iterator entry, const std::string&, const CallArgs&) {
    bool present = entry != data.end();
    return Reply::json(reply_text(ordered_json::array({present ? *entry : ordered_json(nullptr), present})));
}

Reply set_value(ordered_json& data, ordered_json::iterator, const std::string& key, const CallArgs& args) {
    auto value = args.value("value");
    if (!value)
        return Reply::failure(value.error().message);
    data[key] = std::move(*value);
    return Reply::json("null");
}

Reply has_key(ordered_json& data, ordered_json::iterator entry, const std::string&, const CallArgs&) {
    return Reply::json(entry != data.end() ? "true" : "false");
}

Reply delete_key(ordered_json& data, ordered_json::iterator entry, const std::string&, const CallArgs&) {
    bool present = entry != data.end();
    if (present)
        data.erase(entry);
    return Reply::json(present ? "true" : "false");
}

enum class Listing { Keys, Values, Entries };

template <Listing listing> void list(const StoreRequest& request) {
    ordered_json items = ordered_json::array();
    for (auto& [key, value] : request.store->data.items()) {
        if constexpr (listing == Listing::Keys)
            items.push_back(key);
        else if constexpr (listing == Listing::Values)
            items.push_back(value);
        else
            items.push_back(ordered_json::array({key, value}));
    }
    request.responder.ok(reply_text(items));
}

void length(const StoreRequest& request) {
    request.responder.ok(std::to_string(request.store->data.size()));
}

void clear(const StoreRequest& request) {
    request.store->data = ordered_json::object();
    request.responder.ok("null");
}

void reset(const StoreRequest& request) {
    request.store->data = request.store->defaults;
    request.responder.ok("null");
}

void reload(const StoreRequest& request) {
    request.executor.run_in_background([&executor = request.executor, stores = request.stores,
                                        store = request.store, responder = request.responder] {
        auto data = open_store_file(*stores, store->path, Opening::Reload);
        executor.run_on_main([store, responder, data = std::move(data)]() mutable {
            if (!data) {
                responder.fail(data.error().message);
                return;
            }
            store->data = std::move(*data);
            responder.ok("null");
        });
    });
}

void save(const StoreRequest& request) {
    const auto& store = request.store;
    std::uint64_t generation = ++store->saves_requested;
    std::string text = store_text(store->data);
    request.executor.run_in_background([&executor = request.executor, store, stores = request.stores,
                                        generation, text = std::move(text), responder = request.responder] {
        Status written = store->write(generation, text, stores->rename);
        executor.run_on_main([responder, written] {
            if (written)
                responder.ok("null");
            else
                responder.fail(written.error().message);
        });
    });
}

enum class Target { File, Store };

struct Operation {
    std::string_view name;
    Target target; // what the call names: a file by its "path", or a loaded store by its "rid"
    void (*operate)(const StoreRequest&);
};

constexpr Operation operations[] = {
    {"load", Target::File, load},
    {"get_store", Target::File, get_store},
    {"get", Target::Store, on_key<get_value>},
    {"set", Target::Store, on_key<set_value>},
    {"has", Target::Store, on_key<has_key>},
    {"delete", Target::Store, on_key<delete_key>},
    {"keys", Target::Store, list<Listing::Keys>},
    {"values", Target::Store, list<Listing::Values>},
    {"entries", Target::Store, list<Listing::Entries>},
    {"length", Target::Store, length},
    {"clear", Target::Store, clear},
    {"reset", Target::Store, reset},
    {"reload", Target::Store, reload},
    {"save", Target::Store, save},
};

} // namespace

void StoreService::call(std::string_view operation, CommandCall& call) {
    const Responder responder = call.responder;
    auto args = CallArgs::from(call.args);
    if (!args) {
        responder.fail(args.error().message);
        return;
    }
    // An unknown operation is reported as such, whatever its arguments.
    const Operation* found = std::find_if(std::begin(operations), std::end(operations),
                                          [&](const Operation& entry) { return entry.name == operation; });
    if (found == std::end(operations)) {
        responder.fail("store." + std::string(operation) + " is not an operation of the settings store");
        return;
    }

    StoreRequest request{*args, responder, m_executor, m_stores, nullptr};
    if (found->target == Target::Store) {
        auto id = args->unsigned_number("rid");
        if (!id) {
            responder.fail(id.error().message);
            return;
        }
        auto store = m_stores->by_id.find(*id);
        if (store == m_stores->by_id.end()) {
            responder.fail("no store is loaded under " + std::to_string(*id));
            return;
        }
        request.store = store->second;
    }
    found->operate(request);
}

ServiceFactory make_store_service() {
    return [](ServiceEnv& env) -> std::unique_ptr<Service> {
        std::optional<fs::path> folder;
        if (auto data = user_folders(env.context.identity.identifier).data)
            folder = fs::path(*data);
        return std::make_unique<StoreService>(env.executor, std::move(folder));
    };
}

} // namespace lumacast
