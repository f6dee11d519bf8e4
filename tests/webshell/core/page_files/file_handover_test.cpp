// Files from other programs handed to pages, over the fake backend: which
// drops and pages get them, how long a page's drop waits for the view to
// look at the drop's addresses, which files go, and the one chooser a
// ticket answers.
#include <gtest/gtest.h>

#include <set>

#include "../fake_platform.h"
#include "webshell/core/shell.h"

namespace webshell {
namespace {

using namespace std::chrono_literals;
using testing::FakePlatform;
using testing::FakeWindow;

constexpr const char* kPanel = "https://panel.kivro.io";

// The clipboard's image written when the test says so.
struct FakeClipboard final : ClipboardImages {
    void save_image(const std::string& folder, std::function<void(Result<std::string>)> done) override {
        folders.push_back(folder);
        writes.push_back(std::move(done));
    }
    void remove(const std::string& path) override { removed.push_back(path); }
    void remove_leftovers(const std::string& folder) override { tidied.push_back(folder); }
    // Finishes the oldest write with `path`, or with no image when empty.
    void finish_write(const std::string& path) {
        auto done = std::move(writes.front());
        writes.erase(writes.begin());
        done(path.empty() ? Result<std::string>(error("the clipboard holds no image")) : Result<std::string>(path));
    }
    std::vector<std::string> folders;
    std::vector<std::function<void(Result<std::string>)>> writes;
    std::vector<std::string> removed;
    std::vector<std::string> tidied;
};

class FileHandoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.clipboard = &clipboard;
        platform.directories = [](BaseDirectory which) -> std::optional<std::string> {
            if (which == BaseDirectory::cache) return "/home/u/.cache";
            return std::nullopt;
        };
        AppContext context;
        context.identity = {"Kivro", "1.1.0", "io.kivro.test"};
        context.permission = [](std::string_view, const Caller&) -> Result<void> { return {}; };
        context.covered_origin = [](std::string_view origin) {
            return origin == kPanel || origin == "https://help.kivro.io";
        };
        AppParts parts;
        parts.setup = [](App& app) -> Result<void> {
            WindowConfig config;
            config.label = "main";
            config.content = RemoteUrl{std::string(kPanel) + "/app"};
            return app.create_window(config);
        };
        shell = std::make_unique<Shell>(std::move(context), std::move(parts), platform);
        shell->run_setup();
        main = platform.opened.at(0);
        main->page_address = std::string(kPanel) + "/app/editor";
    }

    WindowEvents& events() { return *platform.events; }
    void drop(NativeWindow& window, bool from_this_program = false) {
        events().on_drop_received(
            window, from_this_program,
            {{"/home/u/a.webm", true}, {"/home/u/folder", false}, {"/home/u/b.txt", true}, {"/home/u/a.webm", true}});
    }
    std::optional<std::vector<std::string>> answer(NativeWindow& window, const std::string& token) {
        return events().on_file_chooser(window, {handover_type(token)});
    }
    FakeWindow* open_child() {
        events().on_button_down(*main, MouseButton::primary);
        return static_cast<FakeWindow*>(shell->open_child(*main, [](const ChildWindowPlan& plan) {
            return Result<std::unique_ptr<NativeWindow>>(std::make_unique<FakeWindow>(plan.label));
        }));
    }

    // The page's drop in a frame of `origin`: what it is answered with, if
    // it has been yet.
    using DropAnswer = std::shared_ptr<std::optional<std::optional<HandoverTicket>>>;
    DropAnswer page_drop_later(NativeWindow& window, const std::string& origin) {
        auto answered = std::make_shared<std::optional<std::optional<HandoverTicket>>>();
        events().on_page_drop(window, origin, [answered](std::optional<HandoverTicket> ticket) {
            EXPECT_FALSE(*answered) << "answered twice";
            *answered = std::move(ticket);
        });
        return answered;
    }
    // With no drop being looked at, the page's drop is answered at once.
    std::optional<HandoverTicket> page_drop(NativeWindow& window, const std::string& origin) {
        auto answered = page_drop_later(window, origin);
        EXPECT_TRUE(*answered) << "not answered at once";
        return answered->value_or(std::nullopt);
    }

    // Pastes in a frame of `origin`; `pasted` then reads "" until answered,
    // "none" for no ticket, else the ticket's token.
    void paste(const std::string& origin) {
        auto answered = std::make_shared<std::string>();
        events().on_page_paste(*main, origin, [answered](std::optional<HandoverTicket> ticket) {
            *answered = !ticket ? "none" : ticket->several ? "several" : ticket->token;
        });
        pasted = answered;
    }

    FakeClipboard clipboard;
    std::shared_ptr<std::string> pasted;
    FakePlatform platform;
    std::unique_ptr<Shell> shell;
    FakeWindow* main = nullptr;
};

TEST_F(FileHandoverTest, AnOutsideDropGivesThePageItsPlainFilesThroughOneChooser) {
    drop(*main);
    auto ticket = page_drop(*main, kPanel);
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(ticket->several);
    // The page's own choosers, and a chooser naming a token besides others,
    // are the user's to answer.
    EXPECT_FALSE(events().on_file_chooser(*main, {}));
    EXPECT_FALSE(events().on_file_chooser(*main, {"video/*"}));
    // One that names a hand-over no ticket holds is cancelled unseen.
    const std::vector<std::string> cancelled;
    EXPECT_EQ(events().on_file_chooser(*main, {handover_type(ticket->token), "video/*"}), cancelled);
    EXPECT_EQ(answer(*main, "0123"), cancelled);
    EXPECT_EQ(answer(*main, ticket->token), (std::vector<std::string>{"/home/u/a.webm", "/home/u/b.txt"}));
    // A token answers once; the drop was taken once.
    EXPECT_EQ(answer(*main, ticket->token), cancelled);
    EXPECT_FALSE(page_drop(*main, kPanel));
}

TEST_F(FileHandoverTest, DropsAndPagesThatGetNoFiles) {
    struct Case {
        const char* name;
        std::function<std::optional<HandoverTicket>()> attempt;
    };
    const Case cases[] = {
        {"a drag that began in the shell's own view",
         [&] {
             drop(*main, true);
             return page_drop(*main, kPanel);
         }},
        {"no drop came", [&] { return page_drop(*main, kPanel); }},
        {"only folders and what is gone",
         [&] {
             events().on_drop_received(*main, false, {{"/home/u/folder", false}, {"", false}});
             return page_drop(*main, kPanel);
         }},
        {"a frame of another origin",
         [&] {
             drop(*main);
             return page_drop(*main, "https://evil.example");
         }},
        {"a frame of another covered origin",
         [&] {
             drop(*main);
             return page_drop(*main, "https://help.kivro.io");
         }},
        {"an outside page in the main window",
         [&] {
             main->page_address = "https://evil.example/";
             drop(*main);
             return page_drop(*main, "https://evil.example");
         }},
        {"a drop some seconds old",
         [&] {
             drop(*main);
             platform.clock.advance(3s);
             return page_drop(*main, kPanel);
         }},
        {"a new document since the drop",
         [&] {
             drop(*main);
             events().on_new_document(*main);
             return page_drop(*main, kPanel);
         }},
        {"a drop the refused frame took first",
         [&] {
             drop(*main);
             EXPECT_FALSE(page_drop(*main, "https://evil.example"));
             return page_drop(*main, kPanel);
         }},
        {"a window the panel opened",
         [&] {
             FakeWindow* child = open_child();
             child->page_address = std::string(kPanel) + "/popup";
             drop(*child);
             return page_drop(*child, kPanel);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main->page_address = std::string(kPanel) + "/app/editor";
        EXPECT_FALSE(c.attempt());
    }
}

TEST_F(FileHandoverTest, APageDropWaitsWhileTheViewLooksAtWhatTheDropsAddressesName) {
    // Answered once every drop looked at has been reported: the first of
    // the page's drops takes the files, in the order they came.
    events().on_drop_being_looked_at(*main);
    events().on_drop_being_looked_at(*main);
    auto first = page_drop_later(*main, kPanel);
    auto second = page_drop_later(*main, kPanel);
    events().on_drop_received(*main, false, {{"/home/u/old.txt", true}});
    EXPECT_FALSE(*first);
    drop(*main);
    ASSERT_TRUE(*first && **first);
    ASSERT_TRUE(*second);
    EXPECT_FALSE(**second);
    EXPECT_EQ(answer(*main, (*first)->value().token), (std::vector<std::string>{"/home/u/a.webm", "/home/u/b.txt"}));

    // A mount that hangs: at the bound, the page's drop goes on without
    // files; the next waits again while that look is still out.
    events().on_drop_being_looked_at(*main);
    auto hung = page_drop_later(*main, kPanel);
    platform.clock.advance(kDroppedFilesLookedAtWithin - 1ms);
    EXPECT_FALSE(*hung);
    platform.clock.advance(1ms);
    ASSERT_TRUE(*hung);
    EXPECT_FALSE(**hung);
    auto next = page_drop_later(*main, kPanel);
    EXPECT_FALSE(*next);
    drop(*main);
    ASSERT_TRUE(*next && **next);
    // Nothing looked at any more: answered at once.
    drop(*main);
    EXPECT_TRUE(page_drop(*main, kPanel));
}

TEST_F(FileHandoverTest, ADropThatWaitedGoesWithItsDocumentOrWindow) {
    events().on_drop_being_looked_at(*main);
    auto waited = page_drop_later(*main, kPanel);
    events().on_new_document(*main);
    platform.clock.advance(kDroppedFilesLookedAtWithin);
    drop(*main);
    EXPECT_FALSE(*waited);

    FakeWindow* child = open_child();
    child->page_address = std::string(kPanel) + "/popup";
    events().on_drop_being_looked_at(*child);
    auto gone = page_drop_later(*child, kPanel);
    events().on_destroyed(*child);
    platform.clock.advance(kDroppedFilesLookedAtWithin);
    EXPECT_FALSE(*gone);
}

TEST_F(FileHandoverTest, OnlyTheApplicationsWindowsWithACoveredTopDocumentWantFiles) {
    EXPECT_TRUE(events().on_files_wanted(*main));
    main->page_address = "https://evil.example/";
    EXPECT_FALSE(events().on_files_wanted(*main));
    FakeWindow* child = open_child();
    child->page_address = std::string(kPanel) + "/popup";
    EXPECT_FALSE(events().on_files_wanted(*child));
}

TEST_F(FileHandoverTest, ATicketLastsAShortTimeAndOnlyForItsDocumentAndWindow) {
    drop(*main);
    auto late = page_drop(*main, kPanel);
    ASSERT_TRUE(late);
    platform.clock.advance(5s);
    const std::vector<std::string> cancelled;
    EXPECT_EQ(answer(*main, late->token), cancelled);

    drop(*main);
    auto gone = page_drop(*main, kPanel);
    ASSERT_TRUE(gone);
    events().on_new_document(*main);
    EXPECT_EQ(answer(*main, gone->token), cancelled);

    // Another window's chooser does not take it.
    FakeWindow* child = open_child();
    drop(*main);
    auto ticket = page_drop(*main, kPanel);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(answer(*child, ticket->token), cancelled);
    EXPECT_EQ(answer(*main, ticket->token), (std::vector<std::string>{"/home/u/a.webm", "/home/u/b.txt"}));
}

TEST_F(FileHandoverTest, APastedImageIsWrittenPrivatelyAndGoesWithItsDocument) {
    paste(kPanel);
    EXPECT_EQ(*pasted, "");  // answered once written
    EXPECT_EQ(clipboard.folders, std::vector<std::string>{"/home/u/.cache/io.kivro.test/pasted"});
    EXPECT_EQ(clipboard.tidied, clipboard.folders);  // an earlier run's files, before the first
    clipboard.finish_write("/home/u/.cache/io.kivro.test/pasted/paste-1/image.png");
    ASSERT_EQ(pasted->size(), 32u);  // a token, for one file
    EXPECT_EQ(answer(*main, *pasted),
              std::vector<std::string>{"/home/u/.cache/io.kivro.test/pasted/paste-1/image.png"});
    EXPECT_TRUE(clipboard.removed.empty());  // the page's File reads it while its document lives
    events().on_new_document(*main);
    EXPECT_EQ(clipboard.removed, std::vector<std::string>{"/home/u/.cache/io.kivro.test/pasted/paste-1/image.png"});

    // Written while the document went: removed, and nothing handed over.
    paste(kPanel);
    events().on_new_document(*main);
    clipboard.finish_write("/p/paste-2/image.png");
    EXPECT_EQ(*pasted, "none");
    EXPECT_EQ(clipboard.removed.back(), "/p/paste-2/image.png");

    // No image after all.
    paste(kPanel);
    clipboard.finish_write("");
    EXPECT_EQ(*pasted, "none");

    // Frames of another origin are answered at once, and nothing is written.
    paste("https://evil.example");
    EXPECT_EQ(*pasted, "none");
    EXPECT_TRUE(clipboard.writes.empty());

    // What is left goes when the shell ends.
    paste(kPanel);
    clipboard.finish_write("/p/paste-3/image.png");
    shell->finish();
    EXPECT_EQ(clipboard.removed.back(), "/p/paste-3/image.png");
    EXPECT_EQ(clipboard.tidied.size(), 1u);

    // A write that ends after the shell is gone only removes its file.
    paste(kPanel);
    shell.reset();
    clipboard.finish_write("/p/paste-4/image.png");
    EXPECT_EQ(clipboard.removed.back(), "/p/paste-4/image.png");
}

TEST(HandoverToken, IsFreshAndPlainHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string token = random_handover_token();
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace webshell
