/*
 * Hands out the archive code from one shared state, guarded by a mutex. A module given to set()
 * comes first; otherwise the loader's entry is asked once and its answer kept, until set_loader
 * changes the loader.
 */
#include "core/save/archives.h"

#include "platform/module_loader.h"

#include <mutex>

namespace core::archives {
namespace {

struct State {
    std::mutex mutex;
    Module* set = nullptr;
    platform::ModuleLoader* loader = nullptr;
    // What the loader's entry gave, asked once per loader.
    platform::ModuleLoader* asked = nullptr;
    Module* from_module = nullptr;
};

State& state() {
    static State s;
    return s;
}

platform::ModuleLoader& game_loader() {
    static platform::ModuleLoader loader(QStringLiteral("backup"), QStringLiteral("libzel-archive.so"),
                                         platform::archive_api::ENTRY,
                                         QStringLiteral("backups cannot be made or loaded"));
    return loader;
}

platform::ModuleLoader& loader_of(State& s) {
    return s.loader ? *s.loader : game_loader();
}

}  // namespace

// The lock is held while the module loads, so a second thread waits for the result instead of
// loading too.
Module* get() {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.set)
        return s.set;
    platform::ModuleLoader& loader = loader_of(s);
    // A null answer is remembered as well: a failed load is not tried again on the next call.
    if (s.asked != &loader) {
        const QFunctionPointer entry = loader.entry();
        s.from_module = entry ? reinterpret_cast<platform::archive_api::EntryFunction>(entry)() : nullptr;
        s.asked = &loader;
    }
    return s.from_module;
}

Module* loaded() {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.set)
        return s.set;
    return s.asked == &loader_of(s) ? s.from_module : nullptr;
}

void set(Module* module) {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    s.set = module;
}

void set_loader(platform::ModuleLoader* loader) {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    s.loader = loader;
    // Forgetting the answer matters even if the address is the same, since a new loader may sit
    // where an old one was.
    s.asked = nullptr;
    s.from_module = nullptr;
}

QString module_location() {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    return loader_of(s).location();
}

}  // namespace core::archives
