/*
 * Answers the page's calls to check for, download, install and close updates, all working on one
 * shared UpdaterState. start_updater fills that state before registering it; the endpoints, key
 * and folder are not written afterwards, so tasks read them without the lock, while the offers,
 * the id counter and the busy mark are touched under it. A check stores an offer under a new id,
 * which the page passes back as `rid` to download, install or close it. Calls are validated first,
 * then answer_on_task does the slow work and settles the reply.
 */
#include "app/updater_operations.h"

#include "app/application.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <cstdlib>
#include <memory>

namespace tamsu {

namespace {

using platform::CallReply;
using platform::PageCall;

constexpr auto progress_interval = std::chrono::milliseconds(100);

// Unset, empty and invalid UTF-8 values all count as absent, so start_updater falls back to the
// configuration for each of them.
std::optional<std::string> environment_text(char const* name) {
    char const* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || !is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

// Null until start_updater has registered the state, so callers test the pointer before using it.
std::shared_ptr<UpdaterState> updater(Application& app) {
    return app.states().has<UpdaterState>() ? app.states().get<UpdaterState>() : nullptr;
}

// Accepts an unsigned number alone: -1, 1.5 and "1" are refused with the same error as a missing
// `rid`.
Result<std::uint64_t> update_id(PageCall const& call) {
    auto const rid = call.arguments.find("rid");
    if (rid == call.arguments.end() || !rid->is_number_unsigned())
        return Error("missing the update's id `rid`");
    return rid->get<std::uint64_t>();
}

// Runs `work` on a task and settles the call with its answer; a refused task (the application is
// ending) rejects it.
void answer_on_task(Application& app, CallReply reply, std::function<Result<Json>()> work) {
    // Behind a shared pointer the closure can be copied while its copies still settle one and the
    // same reply.
    auto shared = std::make_shared<CallReply>(std::move(reply));
    app.tasks().spawn([shared, work = std::move(work)](std::uint64_t, TaskStart start) {
        if (start == TaskStart::Refused) {
            shared->reject("the application is closing");
            return;
        }
        Result<Json> answer = work();
        if (answer)
            shared->resolve(*answer);
        else
            shared->reject(answer.error().text());
    });
}

// Sends a download's progress to the page, at most ten times a second.
class ProgressEvents {
  public:
    ProgressEvents(Application& app, std::uint64_t id) : m_app(app), m_id(id) {}

    // The callbacks hold `this`, so the object must outlive the download that calls them. Pieces
    // add up until 100 ms have passed since the last "Progress": 1000, 2000 and 500 bytes, with
    // only the last piece past the interval, go out as one event with chunkLength 3500.
    DownloadProgress callbacks() {
        return {[this](std::uint64_t length) {
                    send("Started", {{"contentLength", length}});
                },
                [this](std::uint64_t piece) {
                    m_pending += piece;
                    auto const now = std::chrono::steady_clock::now();
                    if (now - m_last_sent >= progress_interval)
                        flush(now);
                }};
    }

    // Sends what the interval still held back, so that the chunk lengths add up to the pieces
    // received before "Finished" goes out.
    void finish() {
        flush(std::chrono::steady_clock::now());
        send("Finished", nullptr);
    }

  private:
    void flush(std::chrono::steady_clock::time_point now) {
        if (m_pending == 0)
            return;
        send("Progress", {{"chunkLength", m_pending}});
        m_pending = 0;
        m_last_sent = now;
    }

    // Null `data` leaves the key out of the payload, as "Finished" does.
    void send(char const* event, Json data) {
        Json payload{{"rid", m_id}, {"event", event}};
        if (!data.is_null())
            payload["data"] = std::move(data);
        m_app.emit(std::string(update_progress_event), payload);
    }

    Application& m_app;
    std::uint64_t m_id;
    std::uint64_t m_pending = 0;
    std::chrono::steady_clock::time_point m_last_sent{};
};

// Ends the state's busy mark however the work ends.
struct BusyMark {
    std::shared_ptr<UpdaterState> state;
    // Takes the lock itself, so a guard on the same mutex must be gone before this runs.
    ~BusyMark() {
        std::lock_guard const guard(state->lock);
        state->busy = false;
    }
};

// Keep stores the package in the update's entry for a later install call; Install puts it in place
// at once and stores nothing.
enum class After { Keep, Install };

// Takes the update for a download or an installation: one at a time.
Result<UpdaterState::Update> take_update(UpdaterState& state, std::uint64_t id, bool needs_package) {
    // Lookup, busy test and marking share one lock, so two calls cannot both find the updater
    // idle. The mark is set last, so a refused call leaves it as it was.
    std::lock_guard const guard(state.lock);
    auto const found = state.updates.find(id);
    if (found == state.updates.end())
        return Error("no update with the id " + std::to_string(id));
    if (needs_package && !found->second.package)
        return Error("the update has not been downloaded");
    if (state.busy)
        return Error("an update is already being downloaded or installed");
    state.busy = true;
    // A copy, so closing the update meanwhile erases the map entry but not what the task works on.
    return found->second;
}

Result<void> install_into_place(UpdaterState const& state, std::string const& package) {
    if (!state.install_dir)
        return Error("the application cannot tell where it is installed");
    return install_update(package, *state.install_dir);
}

void download(Application& app, PageCall& call, CallReply reply, After after) {
    auto state = updater(app);
    auto const id = update_id(call);
    if (!state || !id) {
        reply.reject(!state ? "the updater is not set up" : id.error().text());
        return;
    }
    // Tested before take_update, because from there on the busy mark is set and has to be ended by
    // the task.
    if (!state->key) {
        reply.reject(state->key_error);
        return;
    }
    auto update = take_update(*state, *id, false);
    if (!update) {
        reply.reject(update.error().text());
        return;
    }
    answer_on_task(
        app, std::move(reply), [&app, state, id = *id, update = std::move(*update), after]() -> Result<Json> {
            // Declared first and so destroyed last: the guard on `state->lock` below is released
            // before BusyMark locks the same non-recursive mutex.
            BusyMark const busy{state};
            ProgressEvents events(app, id);
            // A failed download leaves here, so the page gets the rejection and no "Finished"
            // event.
            std::string package = TRY(download_update(update.offer, *state->key, events.callbacks()));
            events.finish();
            if (after == After::Install) {
                TRY(install_into_place(*state, package));
                return Json(nullptr);
            }
            std::lock_guard const guard(state->lock);
            // The page may have closed the update during the download; the package is then dropped
            // and the call still resolves.
            if (auto kept = state->updates.find(id); kept != state->updates.end())
                kept->second.package = std::move(package);
            return Json(nullptr);
        });
}

} // namespace

Result<StartDecision> start_updater(Application& app) {
    auto state = std::make_shared<UpdaterState>();
    Json const& settings = app.config().updater;
    // The variable replaces the whole configured list, not just its first entry.
    if (auto overridden = environment_text("TAMSU_UPDATER_ENDPOINT")) {
        state->endpoints.push_back(*overridden);
    } else if (auto const endpoints = settings.find("endpoints");
               endpoints != settings.end() && endpoints->is_array()) {
        for (auto const& endpoint : *endpoints) {
            if (endpoint.is_string())
                state->endpoints.push_back(endpoint.get<std::string>());
        }
    }
    std::optional<std::string> key_text = environment_text("TAMSU_UPDATER_PUBKEY");
    if (!key_text && settings.contains("pubkey") && settings["pubkey"].is_string())
        key_text = settings["pubkey"].get<std::string>();
    if (!key_text) {
        // A missing or unreadable key is kept as text and the start goes on; download() later
        // rejects with it.
        state->key_error = "no update key is configured";
    } else if (auto key = parse_update_key(*key_text)) {
        state->key = *key;
    } else {
        state->key_error = key.error().with_prefix("the configured update key cannot be read: ").text();
    }
    // Without a known executable the folder stays empty, which only install_into_place reports.
    if (auto executable = platform::current_executable())
        state->install_dir = executable->parent_path();
    app.states().manage(std::move(state));
    return StartDecision::Continue;
}

void check_for_update_call(Application& app, PageCall&, CallReply reply) {
    auto state = updater(app);
    if (!state) {
        reply.reject("the updater is not set up");
        return;
    }
    // A build without an update server asks no one and has nothing to report.
    if (state->endpoints.empty()) {
        reply.resolve(Json{{"configured", false}});
        return;
    }
    std::string const current = app.config().version;
    // Resolves to null when there is no newer offer, and to the offer with its `rid` otherwise.
    answer_on_task(app, std::move(reply), [state, current]() -> Result<Json> {
        // The endpoints are tried in order; the first that answers decides.
        Result<std::optional<UpdateOffer>> offer = Error("no update endpoint answered");
        for (auto const& endpoint : state->endpoints) {
            // An endpoint that answers "no update" also ends the loop; only a failure moves on to
            // the next. When all fail, the last one's error is reported.
            offer = check_for_update(endpoint, current);
            if (offer)
                break;
        }
        if (!offer)
            return offer.error();
        if (!*offer)
            return Json(nullptr);
        std::lock_guard const guard(state->lock);
        // Ids start at 1 and are not reused after a close, since erasing an entry leaves the
        // counter alone.
        std::uint64_t const id = ++state->last_id;
        UpdateOffer const& found = **offer;
        // Built before the offer is moved into the map, because `found` refers to that same offer.
        Json answer{{"rid", id},
                    {"currentVersion", current},
                    {"version", found.version},
                    {"date", found.date},
                    {"body", found.notes}};
        state->updates[id] = {std::move(**offer), std::nullopt};
        return answer;
    });
}

void download_update_call(Application& app, PageCall& call, CallReply reply) {
    download(app, call, std::move(reply), After::Keep);
}

void download_and_install_update_call(Application& app, PageCall& call, CallReply reply) {
    download(app, call, std::move(reply), After::Install);
}

void install_update_call(Application& app, PageCall& call, CallReply reply) {
    auto state = updater(app);
    auto const id = update_id(call);
    if (!state || !id) {
        reply.reject(!state ? "the updater is not set up" : id.error().text());
        return;
    }
    auto update = take_update(*state, *id, true);
    if (!update) {
        reply.reject(update.error().text());
        return;
    }
    // take_update was asked for a package, so the optional holds one here. The move empties this
    // call's copy; the stored entry keeps its package for another try.
    answer_on_task(app, std::move(reply), [state, package = std::move(*update->package)]() -> Result<Json> {
        BusyMark const busy{state};
        TRY(install_into_place(*state, package));
        return Json(nullptr);
    });
}

void close_resource_call(Application& app, PageCall& call, CallReply reply) {
    auto const id = update_id(call);
    if (!id) {
        reply.reject(id.error().text());
        return;
    }
    // An unknown or already closed id, or an updater that is not set up, still resolves: there is
    // nothing left to close.
    if (auto state = updater(app)) {
        std::lock_guard const guard(state->lock);
        state->updates.erase(*id);
    }
    reply.resolve(nullptr);
}

} // namespace tamsu
