#include "store_service.hpp"

#include "call_args.hpp"
#include "framework/context.hpp"
#include "framework/permissions/user_folders.hpp"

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
        return written;
    }
};

struct StoreService::Shared {
    std::optional<fs::path> folder;
    RenameFile rename;
    std::map<std::uint64_t, std::shared_ptr<Store>> stores; // main thread only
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
Result<ordered_json> open_store_file(StoreService::Shared& shared, const fs::path& path, Opening opening) {
    std::lock_guard lock(shared.open_mutex);
    if (shared.swept.insert(path).second)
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
    : m_executor(executor), m_shared(std::make_shared<Shared>()) {
    m_shared->folder = std::move(folder);
    m_shared->rename = std::move(rename);
}

StoreService::~StoreService() {
    flush_all();
}

void StoreService::flush_all() {
    for (auto& [id, store] : m_shared->stores) {
        std::uint64_t generation = ++store->saves_requested;
        Status written = store->write(generation, store_text(store->data), m_shared->rename);
        if (!written)
            std::fprintf(stderr, "lumacast: %s\n", written.error().message.c_str());
    }
}

void StoreService::call(std::string_view operation, CommandCall& call) {
    const Responder responder = call.responder;
    auto args = CallArgs::from(call.args);
    if (!args) {
        responder.fail(args.error().message);
        return;
    }

    if (operation == "load" || operation == "get_store") {
        auto name = args->path("path");
        if (!name) {
            responder.fail(name.error().message);
            return;
        }
        if (operation == "load") {
            auto defaults = args->optional_object("defaults");
            if (!defaults) {
                responder.fail(defaults.error().message);
                return;
            }
            load(*name, *defaults, responder);
            return;
        }
        auto path = resolve(m_shared->folder, *name);
        if (!path) {
            responder.fail(path.error().message);
            return;
        }
        auto found = m_shared->by_path.find(*path);
        responder.ok(found == m_shared->by_path.end() ? "null" : std::to_string(found->second));
        return;
    }

    static constexpr std::string_view store_operations[] = {
        "get",     "set",    "has",   "delete", "keys",   "values",
        "entries", "length", "clear", "reset",  "reload", "save",
    };
    if (std::find(std::begin(store_operations), std::end(store_operations), operation) ==
        std::end(store_operations)) {
        responder.fail("store." + std::string(operation) + " is not an operation of the settings store");
        return;
    }

    auto id = args->unsigned_number("rid");
    if (!id) {
        responder.fail(id.error().message);
        return;
    }
    auto found = m_shared->stores.find(*id);
    if (found == m_shared->stores.end()) {
        responder.fail("no store is loaded under " + std::to_string(*id));
        return;
    }
    Store& store = *found->second;

    if (operation == "get" || operation == "set" || operation == "has" || operation == "delete") {
        auto key = args->string("key");
        if (!key) {
            responder.fail(key.error().message);
            return;
        }
        auto entry = store.data.find(*key);
        bool present = entry != store.data.end();
        if (operation == "get") {
            responder.ok(
                reply_text(ordered_json::array({present ? *entry : ordered_json(nullptr), present})));
        } else if (operation == "has") {
            responder.ok(present ? "true" : "false");
        } else if (operation == "delete") {
            if (present)
                store.data.erase(entry);
            responder.ok(present ? "true" : "false");
        } else {
            auto value = args->value("value");
            if (!value) {
                responder.fail(value.error().message);
                return;
            }
            store.data[*key] = std::move(*value);
            responder.ok("null");
        }
        return;
    }

    if (operation == "keys" || operation == "values" || operation == "entries") {
        ordered_json list = ordered_json::array();
        for (auto& [key, value] : store.data.items()) {
            if (operation == "keys")
                list.push_back(key);
            else if (operation == "values")
                list.push_back(value);
            else
                list.push_back(ordered_json::array({key, value}));
        }
        responder.ok(reply_text(list));
    } else if (operation == "length") {
        responder.ok(std::to_string(store.data.size()));
    } else if (operation == "clear") {
        store.data = ordered_json::object();
        responder.ok("null");
    } else if (operation == "reset") {
        store.data = store.defaults;
        responder.ok("null");
    } else if (operation == "reload") {
        reload(*id, responder);
    } else {
        save(*id, responder);
    }
}

void StoreService::load(const std::string& name, std::optional<ordered_json> defaults,
                        const Responder& responder) {
    auto path = resolve(m_shared->folder, name);
    if (!path) {
        responder.fail(path.error().message);
        return;
    }
    if (auto found = m_shared->by_path.find(*path); found != m_shared->by_path.end()) {
        responder.ok(std::to_string(found->second));
        return;
    }
    m_executor.run_in_background(
        [&executor = m_executor, shared = m_shared, path = *path, defaults, responder] {
            auto data = open_store_file(*shared, path, Opening::Load);
            executor.run_on_main([shared, path, defaults, responder, data = std::move(data)]() mutable {
                if (!data) {
                    responder.fail(data.error().message);
                    return;
                }
                // Two loads of one name may cross; the first to finish makes the store.
                if (auto found = shared->by_path.find(path); found != shared->by_path.end()) {
                    responder.ok(std::to_string(found->second));
                    return;
                }
                auto store = std::make_shared<Store>();
                store->path = path;
                if (defaults)
                    store->defaults = *defaults;
                // A new file starts from the defaults; a stored file keeps what it holds.
                store->data = data->empty() ? store->defaults : std::move(*data);
                for (auto& [key, value] : store->defaults.items()) {
                    if (!store->data.contains(key))
                        store->data[key] = value;
                }
                std::uint64_t id = shared->next_id++;
                shared->stores.emplace(id, std::move(store));
                shared->by_path.emplace(path, id);
                responder.ok(std::to_string(id));
            });
        });
}

void StoreService::reload(std::uint64_t id, const Responder& responder) {
    std::shared_ptr<Store> store = m_shared->stores.at(id);
    m_executor.run_in_background([&executor = m_executor, shared = m_shared, store, responder] {
        auto data = open_store_file(*shared, store->path, Opening::Reload);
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

void StoreService::save(std::uint64_t id, const Responder& responder) {
    std::shared_ptr<Store> store = m_shared->stores.at(id);
    std::uint64_t generation = ++store->saves_requested;
    std::string text = store_text(store->data);
    m_executor.run_in_background(
        [&executor = m_executor, store, shared = m_shared, generation, text = std::move(text), responder] {
            Status written = store->write(generation, text, shared->rename);
            executor.run_on_main([responder, written] {
                if (written)
                    responder.ok("null");
                else
                    responder.fail(written.error().message);
            });
        });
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
