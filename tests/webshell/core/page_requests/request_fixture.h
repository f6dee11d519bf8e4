// A shell over the fake backend with the pages' requests in view: the
// panel's origin is covered in the main and second windows, answers are
// remembered in memory, and engine objects record what the core did to them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "fake_window.h"
#include "webshell/core/shell.h"
#include "webshell/core/state/remembered_state.h"

namespace webshell::testing {

inline constexpr std::string_view kPanel = "https://panel.kivro.io";

class MemoryStorage final : public StateStorage {
  public:
    std::optional<std::string> read() override { return text; }
    Result<void> replace(std::string_view written) override {
        text = std::string(written);
        return {};
    }
    std::optional<std::string> text;
};

// What the core answered a request: nothing yet, allowed, or denied.
struct RequestLog {
    std::optional<bool> answer;
    int answers = 0;
};

class LoggedRequest final : public EnginePermissionRequest {
  public:
    explicit LoggedRequest(std::shared_ptr<RequestLog> log) : log_(std::move(log)) {}
    ~LoggedRequest() override {
        if (!log_->answer) answer(false);  // as the engine: dropped unanswered is denied
    }
    void answer(bool allowed) override {
        log_->answer = allowed;
        ++log_->answers;
    }

  private:
    std::shared_ptr<RequestLog> log_;
};

struct NotificationLog {
    int clicks = 0;
    int closes = 0;
    std::function<void()> page_close;  // the page closing it, once the core listens
};

class LoggedNotification final : public EngineNotification {
  public:
    explicit LoggedNotification(std::shared_ptr<NotificationLog> log) : log_(std::move(log)) {}
    ~LoggedNotification() override { log_->page_close = nullptr; }
    void clicked() override { ++log_->clicks; }
    void closed() override { ++log_->closes; }
    void on_page_close(std::function<void()> closed) override { log_->page_close = std::move(closed); }

  private:
    std::shared_ptr<NotificationLog> log_;
};

class RequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        storage_ = new MemoryStorage;
        remembered_ = std::make_shared<RememberedState>(std::unique_ptr<StateStorage>(storage_));
        shell.state().manage(remembered_);
        for (const char* label : {"main", "second"}) {
            WindowConfig config;
            config.label = label;
            config.content = RemoteUrl{std::string(kPanel) + "/app"};
            ASSERT_TRUE(shell.create_window(config).ok());
        }
    }

    static AppContext context() {
        AppContext c;
        c.identity = {"Kivro", "1.1.0", "io.kivro.test"};
        // The panel and one of its subdomains are the application's own.
        c.page_permissions.covered = [](std::string_view origin, std::string_view window) {
            return (origin == kPanel || origin == "https://eu.panel.kivro.io") && window != "child-1";
        };
        c.page_permissions.without_prompt = {PermissionKind::notifications, PermissionKind::screen_wake_lock};
        return c;
    }

    FakeWindow& window(std::size_t i) { return *platform.opened.at(i); }

    std::shared_ptr<RequestLog> ask(FakeWindow& window, std::vector<PermissionKind> kinds,
                                    std::string origin = std::string(kPanel)) {
        auto log = std::make_shared<RequestLog>();
        platform.events->on_permission_request(window, PermissionRequestInfo{std::move(origin), std::move(kinds)},
                                               std::make_unique<LoggedRequest>(log));
        return log;
    }

    std::shared_ptr<NotificationLog> notify(FakeWindow& window, std::string_view title, std::string_view body) {
        auto log = std::make_shared<NotificationLog>();
        platform.events->on_notification(window, PageNotice{title, body}, std::make_unique<LoggedNotification>(log));
        return log;
    }

    std::optional<std::string> remembered(std::string_view origin, std::string_view kind) const {
        return remembered_->get(state_key::permission(origin, kind));
    }

    FakePlatform platform;
    Shell shell{context(), {}, platform};
    MemoryStorage* storage_ = nullptr;
    std::shared_ptr<RememberedState> remembered_;
};

}  // namespace webshell::testing
