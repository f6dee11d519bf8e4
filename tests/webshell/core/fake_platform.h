// A backend made of plain values, for the core's shell and its controllers:
// windows are FakeWindows, the loop is a queue the test runs, and time is a
// clock the test advances. It stands in for a toolkit, which cannot run
// without a display.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_storage.h"
#include "fake_window.h"
#include "webshell/core/native_platform.h"

namespace webshell::testing {

// Timers on a clock that moves only when the test says so.
class ManualClock {
  public:
    std::unique_ptr<LoopTimer> start(std::chrono::milliseconds delay, std::function<void()> fire) {
        auto entry = std::make_shared<Entry>(Entry{now_ + delay, std::move(fire), false});
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }
    StartTimer starter() {
        return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            return start(delay, std::move(fire));
        };
    }
    // Moves time on by `step`, firing what falls due in order.
    void advance(std::chrono::milliseconds step) {
        const auto until = now_ + step;
        for (;;) {
            std::erase_if(entries_, [](const auto& e) { return e->cancelled; });
            auto next = std::min_element(entries_.begin(), entries_.end(),
                                         [](const auto& a, const auto& b) { return a->due < b->due; });
            if (next == entries_.end() || (*next)->due > until) break;
            auto entry = *next;
            entries_.erase(next);
            now_ = std::max(now_, entry->due);
            entry->cancelled = true;
            auto fire = std::move(entry->fire);
            fire();
        }
        now_ = until;
    }
    std::chrono::milliseconds now() const { return now_; }
    std::size_t pending() const {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
    }

  private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> fire;
        bool cancelled;
    };
    struct Handle final : LoopTimer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };

    std::chrono::milliseconds now_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
};

// The desktop's notification service: posts are kept, ids count up, and the
// test plays the user's clicks and closes.
class FakeNotificationHost final : public NotificationHost {
  public:
    void listen(NotificationEvents* heard, std::chrono::milliseconds bound) override {
        events = heard;
        call_bound = bound;
    }
    void probe(std::function<void(NotificationServiceInfo)> done) override { done(service); }
    void post(const DesktopNotice& notice, std::function<void(Result<std::uint32_t>)> done) override {
        if (!service.available) {
            done(error("no notification service"));
            return;
        }
        posted.push_back(notice);
        done(next_id++);
    }
    void withdraw(std::uint32_t id) override { withdrawn.push_back(id); }

    NotificationServiceInfo service{true, false};
    NotificationEvents* events = nullptr;
    std::chrono::milliseconds call_bound{};
    std::vector<DesktopNotice> posted;
    std::vector<std::uint32_t> withdrawn;
    std::uint32_t next_id = 1;
};

// The session bus's answer to a claim, as the test sets it; the claims
// made, the raise a claim would serve and the owner asked to raise are kept.
struct FakeInstanceBus {
    struct Claim final : InstanceClaim {
        Claim(FakeInstanceBus& bus) : bus(bus) {}
        bool bus_silent() override { return bus.silent; }
        ClaimOutcome outcome() override {
            ++bus.waits;
            return bus.silent ? ClaimOutcome::alone : bus.answer;
        }
        void ask_owner_to_raise() override { ++bus.raises_asked; }
        FakeInstanceBus& bus;
    };
    ClaimOutcome answer = ClaimOutcome::ours;
    bool present = true;  // false: the platform has no such bus
    bool silent = false;  // true: it takes the connection and says nothing
    std::vector<InstanceNames> claimed;
    std::vector<InstanceTimes> times;
    std::function<void()> serve_raise;  // what a later start's call runs
    int waits = 0;
    int raises_asked = 0;
};

class FakePlatform final : public NativePlatform {
  public:
    std::string_view local_origin() const override { return "app://localhost"; }
    PlatformServices services() const override {
        PlatformServices given;
        given.directories = directories;
        return given;
    }
    Result<std::unique_ptr<NativeWindow>> open_window(const WindowConfig& config, const std::string& url,
                                                      WindowEvents& window_events) override {
        if (config.title == "refused") return error("cannot open");
        urls.push_back(url);
        events = &window_events;
        auto window = std::make_unique<FakeWindow>(config.label);
        window->title_text = config.title;
        opened.push_back(window.get());
        return std::unique_ptr<NativeWindow>(std::move(window));
    }
    void quit() override { ++quits; }
    void open_outside(const std::string& uri, std::chrono::milliseconds bound) override {
        outside.push_back(uri);
        outside_bound = bound;
    }
    DownloadFiles* download_files() override { return files; }
    ClipboardImages* clipboard_images() override { return clipboard; }
    std::unique_ptr<LoopTimer> start_timer(std::chrono::milliseconds delay, std::function<void()> fire) override {
        return clock.start(delay, std::move(fire));
    }
    bool on_loop_thread() const override { return on_loop; }
    void run_on_loop(std::function<void()> work) override { queued.push_back(std::move(work)); }
    void quit_when_idle() override { ++idle_quits; }
    NotificationHost* notification_host() override { return &notifications; }
    std::string user_locale() const override { return locale; }
    StorageFiles* storage_files() override { return keeps_files ? &storage : nullptr; }
    std::string program_name() const override { return program; }
    std::unique_ptr<InstanceClaim> claim_instance(const InstanceNames& names, const InstanceTimes& times,
                                                  std::function<void()> raise) override {
        if (!instance_bus.present) return nullptr;
        instance_bus.claimed.push_back(names);
        instance_bus.times.push_back(times);
        instance_bus.serve_raise = std::move(raise);
        return std::make_unique<FakeInstanceBus::Claim>(instance_bus);
    }
    std::shared_ptr<NativeMenu> make_menu(std::shared_ptr<MenuNode>) override {
        return draws_menus ? std::make_shared<NativeMenu>() : nullptr;
    }
    void start_spell_checking(std::span<const std::string_view> languages) override {
        spelling_starts.emplace_back(languages.begin(), languages.end());
    }
    // Runs what was queued onto the loop, including what that queues.
    void run_queued() {
        while (!queued.empty()) {
            auto work = std::move(queued.front());
            queued.erase(queued.begin());
            work();
        }
    }

    ManualClock clock;
    FakeStorageFiles storage;
    DirectoryResolver directories;  // the user's base folders; none by default
    FakeInstanceBus instance_bus;
    bool keeps_files = true;
    std::string program = "kivro_videoedit";
    FakeNotificationHost notifications;
    std::string locale = "en_US.UTF-8";
    bool draws_menus = true;
    bool on_loop = true;
    std::vector<std::function<void()>> queued;
    int idle_quits = 0;
    std::vector<std::string> urls;
    std::vector<FakeWindow*> opened;
    std::vector<std::string> outside;  // what went to the user's own programs
    std::vector<std::vector<std::string_view>> spelling_starts;  // the languages of each start
    std::chrono::milliseconds outside_bound{};
    DownloadFiles* files = nullptr;
    ClipboardImages* clipboard = nullptr;
    WindowEvents* events = nullptr;
    int quits = 0;
};

}  // namespace webshell::testing
