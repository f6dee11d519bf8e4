// The downloads controller over the fake backend: engine downloads whose
// events the test sends, files in a map, windows with a save chooser the
// test answers and download rows it reads and presses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "fake_platform.h"
#include "fake_window.h"
#include "webshell/core/downloads/download_controller.h"
#include "webshell/core/page_requests/page_notifications.h"

namespace webshell {
namespace {

using testing::FakePlatform;
using testing::FakeWindow;

// Files by path, with their contents.
class MapFiles final : public DownloadFiles {
  public:
    bool is_folder(const std::string& path) override { return folders.contains(path); }
    FileResult<std::string> create_unique(const std::string& pattern) override {
        // Checked before anything is made, so a refused request leaves no entry in the map, just
        // as a full disk leaves no file.
        if (refusal) return {{}, std::make_error_code(*refusal)};
        std::string path = pattern;
        std::string part = std::to_string(++made);
        // The counter stands in for the six X's, padded to the same width: the first file gets
        // "000001", the twelfth "000012". The pattern must contain the X's, and the last run of
        // them is replaced, so X's in the user's own file name stay as they are.
        part.insert(0, 6 - part.size(), '0');
        path.replace(path.rfind("XXXXXX"), 6, part);
        files[path] = "";
        return {path, {}};
    }
    // A taken name is an answer and not an error: false with an empty error code. A missing source
    // gives false with the error set, and callers must tell the two apart.
    FileResult<bool> move_unless_taken(const std::string& from, const std::string& to) override {
        if (files.contains(to)) return {false, {}};
        return move(from, to);
    }
    // Replaces whatever is at the target, which is what a user who agreed to replace a file
    // expects.
    std::error_code move_over(const std::string& from, const std::string& to) override { return move(from, to).failure; }
    void remove(const std::string& path) override { files.erase(path); }
    std::string uri_of(const std::string& path) override { return "file://" + path; }

    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& [path, content] : files) out.insert(path);
        return out;
    }

    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::optional<std::errc> refusal;  // what making a file answers
    int made = 0;

  private:
    FileResult<bool> move(const std::string& from, const std::string& to) {
        auto it = files.find(from);
        // This error is what a download meets at its end when its partial file has vanished.
        if (it == files.end()) return {false, std::make_error_code(std::errc::no_such_file_or_directory)};
        files[to] = it->second;
        files.erase(from);
        return {true, {}};
    }
};

// One engine download: the test plays the engine, writing into the
// destination the controller set.
class FakeDownload final : public EngineDownload {
  public:
    // Shared by the test and the download, so the test can still see whether it was cancelled, and
    // where it wrote, after the controller has destroyed the download itself.
    struct State {
        // Null until the controller asks for reports, and again once the download is destroyed.
        EngineDownloadEvents* events = nullptr;
        std::string destination;
        bool cancelled = false;
        std::string url = "https://panel.kivro.io/files/export";
        std::string referrer = "https://panel.kivro.io/app/videoedit";
        std::uint64_t received = 0;
        // Without a value the size is unknown, and a row can show the bytes received but no
        // percentage.
        std::optional<std::uint64_t> expected;
    };
    explicit FakeDownload(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Clears the listener so that the state, which outlives the download, does not keep a pointer
    // to it.
    ~FakeDownload() override { state_->events = nullptr; }
    void report_to(EngineDownloadEvents& events) override { state_->events = &events; }
    void set_destination(const std::string& path) override { state_->destination = path; }
    void cancel() override {
        if (state_->cancelled) return;
        // Set before the events go out, so that a listener which answers the failure with another
        // cancel returns at the check above instead of starting the events again.
        state_->cancelled = true;
        // As the engine does: a failure that says "cancelled", then the end.
        if (state_->events != nullptr) state_->events->on_failed({EngineDownloadFailure::Code::cancelled, 0, "cancelled"});
        if (state_->events != nullptr) state_->events->on_finished();
    }
    std::string url() const override { return state_->url; }
    std::string referrer() const override { return state_->referrer; }
    std::uint64_t received() const override { return state_->received; }
    std::optional<std::uint64_t> expected() const override { return state_->expected; }

  private:
    std::shared_ptr<State> state_;
};

// The members are public because the case table below holds functions that reach them through a
// plain DownloadControllerTest reference, which protected access would not allow from a test's own
// class.
class DownloadControllerTest : public ::testing::Test {
  public:
    // `locale`: the user's, which the controller reads as it is made.
    explicit DownloadControllerTest(std::string locale = "en_US.UTF-8") : locale_(std::move(locale)) {
        // The controller is already built when this body runs, since members are initialised
        // first. What is set here is therefore only seen by code that looks it up later; the
        // locale cannot be set here for that reason.
        platform.files = &files;
        files.folders.insert("/home/u");
        main.page_address = child.page_address = "https://panel.kivro.io/app/videoedit";
    }

    // A download the engine started in `window`.
    std::shared_ptr<FakeDownload::State> start(NativeWindow* window,
                                               std::string url = "https://panel.kivro.io/files/export",
                                               std::string referrer = "https://panel.kivro.io/app/videoedit") {
        auto state = std::make_shared<FakeDownload::State>();
        state->url = std::move(url);
        state->referrer = std::move(referrer);
        // The controller owns the download from here on, and the test keeps only the state. A
        // refusal shows at once, as state->cancelled when this returns.
        controller.started(window, std::make_unique<FakeDownload>(state));
        return state;
    }
    // Started, asked about and saved to `path`: running into its partial file.
    std::shared_ptr<FakeDownload::State> running(const std::string& path, bool replaces = false) {
        // Uses the main window and the suggested name export.bin. `replaces` stands for the user
        // having agreed in the chooser to overwrite an existing file.
        auto state = start(&main);
        state->events->on_destination_asked("export.bin");
        main.save_answer(SaveAnswer{path, replaces});
        return state;
    }
    // The engine writes the bytes and ends.
    void complete(FakeDownload::State& state, const std::string& bytes) {
        // The bytes go to the destination the controller set, which is the partial file, so the
        // download must have been given one. The count is set before the event because the event
        // carries no number: the controller asks the download for it.
        files.files[state.destination] = bytes;
        state.received = bytes.size();
        state.events->on_received();
        state.events->on_finished();
    }
    std::vector<std::string> buttons(std::uint64_t id) {
        std::vector<std::string> labels;
        // at() throws for a row that is not there, so a missing row fails the test instead of
        // reading as one without buttons.
        for (const auto& [label, action] : main.download_rows.at(id).buttons) labels.push_back(label);
        return labels;
    }

    std::string locale_;
    FakePlatform platform;
    // Members are initialised in the order they are declared, so this must stay after platform and
    // before controller. The comma expression sets the locale and yields true; the flag itself is
    // of no interest. Moved below the controller, it would come too late for the Persian tests.
    const bool localized_ = (platform.locale = locale_, true);
    MapFiles files;
    FakeWindow main{"main"};
    FakeWindow child{"child-1"};
    GestureBudget gestures;
    // Looked up through the function given to the controller at each question, so a test can
    // remove an entry after the controller has been built.
    std::map<BaseDirectory, std::string> directories{{BaseDirectory::home, "/home/u"},
                                                     {BaseDirectory::download, "/home/u/Saved files"}};
    // Declared before the controller, which is given it, and shared with the page notifications in
    // one test.
    NotificationRouter notices{&platform.notifications, "Kivro", "io.kivro.test"};
    DownloadController controller{platform,
                                  notices,
                                  WindowDirectory{[this](const std::string& label) -> NativeWindow* {
                                                      if (label == "main") return &main;
                                                      if (label == "child-1") return &child;
                                                      // A label that names neither window gives null, as
                                                      // for a window that has closed.
                                                      return nullptr;
                                                  },
                                                  {},
                                                  {}},
                                  gestures,
                                  [this](BaseDirectory which) -> std::optional<std::string> {
                                      auto it = directories.find(which);
                                      if (it == directories.end()) return std::nullopt;
                                      return it->second;
                                  },
                                  [](std::string_view origin) {
                                      // The covered sites, compared as whole origins. There are
                                      // two, so that a frame of one inside a page of the other can
                                      // be tested.
                                      return origin == "https://panel.kivro.io" || origin == "https://files.kivro.io";
                                  }};
};

TEST_F(DownloadControllerTest, ADownloadTakesItsChosenNameOnlyOnceCompleteAndItsEndOpensTheFolder) {
    // The order of events matters: the engine reports the download, then asks for a destination,
    // which puts the chooser up; only the user's answer creates the partial file and the row.
    auto state = start(&main);
    state->events->on_destination_asked("export.bin");
    ASSERT_EQ(main.save_questions.size(), 1u);
    EXPECT_EQ(main.save_questions[0].folder, "/home/u/Saved files");
    EXPECT_EQ(main.save_questions[0].name, "export.bin");
    EXPECT_EQ(main.save_questions[0].title, "Save \u201Cexport.bin\u201D");

    main.save_answer(SaveAnswer{"/home/u/Saved files/export.bin", false});
    // A hidden file beside the chosen one, and nothing under the chosen name.
    const std::string partial = state->destination;
    EXPECT_TRUE(partial.starts_with("/home/u/Saved files/.export.bin.")) << partial;
    EXPECT_TRUE(partial.ends_with(".part")) << partial;
    EXPECT_EQ(files.names(), std::set<std::string>{partial});
    ASSERT_TRUE(main.download_rows.contains(1));
    EXPECT_EQ(buttons(1), std::vector<std::string>{"Cancel"});
    EXPECT_EQ(main.download_rows[1].progress, 0.0);

    state->expected = 2000;
    state->received = 500;
    state->events->on_received();
    EXPECT_EQ(main.download_rows[1].text, "Saving \u2068export.bin\u2069 \u2014 25% (500 bytes of 2.0 kB)");
    EXPECT_EQ(main.download_rows[1].progress, 0.25);

    complete(*state, "the bytes");
    // The whole map is compared, which also shows that the partial file is gone: it was moved to
    // the chosen name, not copied.
    EXPECT_EQ(files.files, (std::map<std::string, std::string>{{"/home/u/Saved files/export.bin", "the bytes"}}));
    EXPECT_EQ(main.download_rows[1].text, "Saved \u2068export.bin\u2069 in \u2068/home/u/Saved files\u2069");
    // No value means no progress bar, which is different from a bar at 0.0.
    EXPECT_EQ(main.download_rows[1].progress, std::nullopt);
    EXPECT_EQ(buttons(1), (std::vector<std::string>{"Open folder", "Dismiss"}));
    auto& host = platform.notifications;
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].title, "Download finished");
    EXPECT_EQ(host.posted[0].body, main.download_rows[1].text);
    EXPECT_EQ(host.posted[0].icon, "io.kivro.test");
    EXPECT_EQ(host.posted[0].actions.size(), 2u);

    // The row's button and the notice both open the folder; dismiss takes
    // the row away.
    EXPECT_TRUE(main.press(1, "Open folder"));
    host.events->on_notification_acted(1, "open-folder");
    host.events->on_notification_acted(1, "default");
    // Three openings of the same folder: the row's button, the notice's own button and a click on
    // the notice itself.
    EXPECT_EQ(platform.outside, (std::vector<std::string>(3, "file:///home/u/Saved files")));
    // Closed on the desktop, it opens nothing more.
    host.events->on_notification_closed(1);
    host.events->on_notification_acted(1, "open-folder");
    EXPECT_EQ(platform.outside.size(), 3u);
    EXPECT_TRUE(main.press(1, "Dismiss"));
    EXPECT_TRUE(main.download_rows.empty());
}

// A page's notification beside the download's notice, through the same
// router: each click reaches only its own.
TEST_F(DownloadControllerTest, ThePagesNotificationsAndTheDownloadNoticeHearOnlyTheirOwnClicks) {
    struct Heard final : EngineNotification {
        void clicked() override { ++clicks; }
        void closed() override { ++closes; }
        // The callback is dropped, as no page closes in this test.
        void on_page_close(std::function<void()>) override {}
        int clicks = 0;
        int closes = 0;
    };
    // Built on the same `notices` as the controller, so both draw their ids from one sequence and
    // each click has to be routed by id.
    PageNotifications pages{notices, {}, [this](const std::string&) -> NativeWindow* { return &main; },
                            Language::english};
    auto page_owned = std::make_unique<Heard>();
    // The move below hands over the pointer and leaves the object where it is, so this reference
    // still reads the counts afterwards.
    Heard& page = *page_owned;
    pages.show(main, PageNotice{"Render finished", "trailer.mp4"}, std::move(page_owned));  // id 1
    complete(*running("/home/u/Saved files/export.bin"), "bytes");                             // id 2
    auto& host = platform.notifications;
    ASSERT_EQ(host.posted.size(), 2u);
    ASSERT_EQ(host.posted[1].title, "Download finished");

    host.events->on_notification_acted(1, "default");
    EXPECT_EQ(page.clicks, 1);
    EXPECT_TRUE(platform.outside.empty());  // the page's click opened no folder

    // Both keys open the folder, hence two entries below. The closing that follows belongs to the
    // download's notice and must not count as the page's.
    for (const char* key : {"default", "open-folder"}) host.events->on_notification_acted(2, key);
    host.events->on_notification_closed(2);
    EXPECT_EQ(platform.outside.size(), 2u);
    EXPECT_EQ(page.clicks, 1);  // nor did the download's reach the page
    EXPECT_EQ(page.closes, 0);
}

TEST_F(DownloadControllerTest, EveryOtherEndLeavesNoPartialFileAndSaysWhatHappened) {
    const std::string chosen = "/home/u/Saved files/export.bin";
    struct Case {
        const char* name;
        std::string before;  // the chosen file's contents before, if there is one
        bool replaces;
        // Runs once the download has its partial file, and brings it to the end the case is about.
        std::function<void(DownloadControllerTest&, FakeDownload::State&)> act;
        std::map<std::string, std::string> after;
        std::optional<std::string> row;  // what the row says at the end, if it stays
        // Everything written to standard error during the case, compared exactly. The engine sends
        // a failure and then the end, and only one line may come of the two.
        std::string log;
    } cases[] = {
        {"the user cancels in the row", "", false,
         [](DownloadControllerTest& t, FakeDownload::State&) { EXPECT_TRUE(t.main.press(1, "Cancel")); }, {},
         std::nullopt, ""},
        {"the connection is lost midway", "", false,
         [](DownloadControllerTest&, FakeDownload::State& s) {
             // A status of 200 means the server had agreed to send the file, so a network failure
             // after it is a lost connection. The engine's own sentence goes to the log and the
             // row gets the shell's words.
             s.events->on_failed({EngineDownloadFailure::Code::network, 200, "Error receiving data: Connection reset by peer"});
             s.events->on_finished();
         },
         {}, "Could not save \u2068export.bin\u2069: Connection lost",
         "a download failed: Error receiving data: Connection reset by peer\n"},
        {"the server answers with an error", "", false,
         [](DownloadControllerTest&, FakeDownload::State& s) {
             // The same failure code with a status of 404 is worded as the server's refusal: the
             // status decides between the two.
             s.events->on_failed({EngineDownloadFailure::Code::network, 404, "Not Found"});
             s.events->on_finished();
         },
         {}, "Could not save \u2068export.bin\u2069: The server refused the file", "a download failed: Not Found\n"},
        {"the folder went before the end", "", false,
         [](DownloadControllerTest& t, FakeDownload::State& s) {
             // With the partial file gone, the move to the chosen name fails with "no such file".
             // The engine reported no failure, so this is found only at the finish.
             t.files.files.erase(s.destination);
             s.events->on_finished();
         },
         {}, "Could not save \u2068export.bin\u2069: The folder no longer exists",
         "a download failed: No such file or directory\n"},
        {"the user agreed to replace the file", "the user's own", true,
         [](DownloadControllerTest& t, FakeDownload::State& s) { t.complete(s, "new"); }, {{chosen, "new"}},
         "Saved \u2068export.bin\u2069 in \u2068/home/u/Saved files\u2069", ""},
        {"a file took the name meanwhile", "", false,
         [chosen](DownloadControllerTest& t, FakeDownload::State& s) {
             // The name was free when the user chose it, so there was no agreement to overwrite.
             // The controller tries numbered names before the extension: export.bin and export
             // (2).bin are taken, so the bytes land in export (3).bin and both other files keep
             // their contents.
             t.files.files[chosen] = "made meanwhile";
             t.files.files["/home/u/Saved files/export (2).bin"] = "and another";
             t.complete(s, "new");
         },
         {{chosen, "made meanwhile"},
          {"/home/u/Saved files/export (2).bin", "and another"},
          {"/home/u/Saved files/export (3).bin", "new"}},
         "A file named \u2068export.bin\u2069 appeared meanwhile; saved as \u2068export (3).bin\u2069", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on one controller and one window, so files and rows are emptied between
        // them.
        files.files.clear();
        main.download_rows.clear();
        if (!c.before.empty()) files.files[chosen] = c.before;
        // Each case counts as a new act of the user. Without this the six downloads would run into
        // the limit of three choosers for one act.
        gestures.user_acted();
        ::testing::internal::CaptureStderr();
        auto state = running(chosen, c.replaces);
        ASSERT_FALSE(state->destination.empty());
        c.act(*this, *state);
        // Read before the other checks because this also ends the capture; left open, it would
        // swallow the messages that follow.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log);
        EXPECT_EQ(files.files, c.after);
        // A cancel by the user takes the row away, as there is nothing to explain. Every other end
        // leaves exactly one.
        ASSERT_EQ(main.download_rows.size(), c.row ? 1u : 0u);
        if (c.row) {
            EXPECT_EQ(main.download_rows.begin()->second.text, *c.row);
            EXPECT_EQ(main.download_rows.begin()->second.progress, std::nullopt);
        }
    }
}

TEST_F(DownloadControllerTest, NothingIsWrittenWhenTheUserGivesUpTheChooserOrNoFileCanBeReserved) {
    auto given_up = start(&main);
    given_up->events->on_destination_asked("export.bin");
    // No answer means the user closed the chooser. That was a choice, so the download is cancelled
    // without a row; the full disk below is a failure and gets one.
    main.save_answer(std::nullopt);
    EXPECT_TRUE(given_up->cancelled);
    EXPECT_TRUE(files.files.empty());
    EXPECT_TRUE(main.download_rows.empty());

    // The place is chosen but no partial file can be made there. The engine is then cancelled
    // without ever getting a destination, which is why it stays empty, and the row gives the
    // disk's reason and not the cancellation.
    files.refusal = std::errc::no_space_on_device;
    ::testing::internal::CaptureStderr();
    auto full = running("/home/u/Saved files/export.bin");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "a download failed: No space left on device\n");
    EXPECT_TRUE(full->cancelled);
    EXPECT_EQ(full->destination, "");
    EXPECT_TRUE(files.files.empty());
    ASSERT_EQ(main.download_rows.size(), 1u);
    EXPECT_EQ(main.download_rows.begin()->second.text,
              "Could not save \u2068export.bin\u2069: No space left on device");

    // A window that cannot ask, or one that is gone, saves nothing either.
    main.asks_where_to_save = false;
    auto unasked = start(&main);
    unasked->events->on_destination_asked("export.bin");
    EXPECT_TRUE(unasked->cancelled);
}

TEST_F(DownloadControllerTest, TheRowChangesAtMostFiveTimesASecondAndEndsOnTheLatestNews) {
    auto state = running("/home/u/Saved files/export.bin");
    // Taken after the row first appears, so that only redraws caused by progress are counted.
    const int before = main.download_row_draws;
    // A thousand reports, one per millisecond of the fake clock. Five redraws a second means one
    // every 200 ms, and the bounds of 4 and 6 leave room for where the first and last fall.
    for (int ms = 0; ms < 1000; ++ms) {
        state->received = static_cast<std::uint64_t>(ms + 1) * 1000;
        state->events->on_received();
        platform.clock.advance(std::chrono::milliseconds(1));
    }
    const int during = main.download_row_draws - before;
    EXPECT_GE(during, 4);
    EXPECT_LE(during, 6);
    // Long enough for a redraw still waiting to happen. The row must then show the last report,
    // 1000 times 1000 bytes, or 1.0 MB, and not the one drawn before it. The size was never given,
    // so there is no percentage.
    platform.clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(main.download_rows.begin()->second.text, "Saving \u2068export.bin\u2069 \u2014 1.0 MB");
    // At most one redraw more than the six allowed above.
    EXPECT_LE(main.download_row_draws - before, 7);
    // No timer may be left behind once the latest news is drawn, or an idle download would keep
    // waking the shell.
    EXPECT_EQ(platform.clock.pending(), 0u);
}

TEST_F(DownloadControllerTest, PagesOfEveryWindowShareTheSaveChoosersOfOneActAndStrayDownloadsAreRefused) {
    ::testing::internal::CaptureStderr();
    std::vector<std::shared_ptr<FakeDownload::State>> started;
    // Even turns start in the child window and odd ones in the main window. Three are let in
    // altogether, not three for each window, so opening more windows gains a page nothing.
    for (int i = 0; i < 20; ++i) started.push_back(start(i % 2 ? &main : &child));
    // Seventeen downloads are refused but the log has one line, so a page that keeps trying cannot
    // fill it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "a download was refused: too many without the user acting\n");
    int admitted = 0;
    for (const auto& s : started) admitted += s->cancelled ? 0 : 1;
    EXPECT_EQ(admitted, 3);

    // A new act lets downloads in again. It also leaves room for the next one, so that the
    // download without a window is refused for that reason and not for the limit.
    gestures.user_acted();
    EXPECT_FALSE(start(&child)->cancelled);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(start(nullptr)->cancelled);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "a download was refused: it belongs to no window\n");
}

TEST_F(DownloadControllerTest, FramesOfAnotherSiteDownloadNothing) {
    // A blob address carries the origin that made it, and that origin decides. For other addresses
    // the referrer decides, not the address: a covered page may fetch from cdn.example, while a
    // frame of other.example may not download even its own file.
    const struct {
        const char* url;
        const char* referrer;
        bool admitted;
    } cases[] = {
        {"blob:https://panel.kivro.io/1f0e", "", true},
        {"blob:https://files.kivro.io/1f0e", "", true},  // a covered frame in a covered page
        {"blob:https://other.example/1f0e", "", false},
        {"https://cdn.example/export.bin", "https://panel.kivro.io/app/videoedit", true},
        {"https://other.example/file.bin", "https://other.example/embed/frame", false},
        {"https://other.example/file.bin", "", true},  // names no page: nothing to go by
        {"data:text/plain,x", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Renews the allowance on each turn, so that a refusal here can only come from the frame's
        // site.
        gestures.user_acted();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(!start(&main, c.url, c.referrer)->cancelled, c.admitted);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  c.admitted ? "" : "a download was refused: it comes from a frame of another site\n");
    }
    // An outside page in the window downloads its own files.
    main.page_address = "https://other.example/page";
    EXPECT_FALSE(start(&main, "blob:https://other.example/1f0e", "")->cancelled);
}

TEST_F(DownloadControllerTest, TheShellsEndCancelsWhatRunsAndTakesItsPartialFileAlong) {
    // With no download folder set for the user, the chooser starts in Downloads under the home
    // folder, which is added to the known folders here.
    directories.erase(BaseDirectory::download);
    files.folders.insert("/home/u/Downloads");
    auto state = start(&main);
    state->events->on_destination_asked("clip.webm");
    EXPECT_EQ(main.save_questions.back().folder, "/home/u/Downloads");
    main.save_answer(SaveAnswer{"/home/u/Downloads/clip.webm", false});
    // The one file is the partial one; nothing has the chosen name yet.
    ASSERT_EQ(files.files.size(), 1u);
    // The engine has not finished, so the end of the shell must both cancel the download and
    // remove its partial file.
    controller.finish();
    EXPECT_TRUE(state->cancelled);
    EXPECT_TRUE(files.files.empty());
}

// A Persian user's rows are Persian throughout: the shell's words around the
// file's name, before a name was chosen too, whatever the engine and the
// file system said in English.
class PersianDownloadTest : public DownloadControllerTest {
  public:
    // The locale has to go through the base constructor: the controller reads it while being
    // built, before any code in this class could run.
    PersianDownloadTest() : DownloadControllerTest("fa_IR.UTF-8") {}
};

TEST_F(PersianDownloadTest, ARowSaysWhyInTheUsersLanguage) {
    // Counts the ASCII letters left once the file's name is taken out, since the name is the
    // user's and may be Latin. Persian letters are bytes above 127 in UTF-8, which isalpha does
    // not count in the default C locale. The cast is needed because isalpha is undefined for a
    // negative char.
    const auto latin_outside_names = [](std::string text) {
        for (const char* name : {"export.bin"}) {
            if (auto at = text.find(name); at != std::string::npos) text.erase(at, std::strlen(name));
        }
        return std::count_if(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    };
    ::testing::internal::CaptureStderr();
    // The engine gives up while the chooser is still up.
    auto unnamed = start(&main);
    unnamed->events->on_destination_asked("export.bin");
    unnamed->events->on_failed({EngineDownloadFailure::Code::network, 0, "Connection terminated unexpectedly"});
    // And one that runs into a disk that is full by then.
    auto full = running("/home/u/Saved files/export.bin");
    // The status is 200 but the code says the destination failed, so the fault lies in writing the
    // file and not with the server.
    full->events->on_failed({EngineDownloadFailure::Code::destination, 200, "Error writing to file"});
    // The log keeps the words of whoever said them.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "a download failed: Connection terminated unexpectedly\na download failed: Error writing to file\n");
    // One row for each failed download, the one never given a name included.
    ASSERT_EQ(main.download_rows.size(), 2u);
    for (const auto& [id, row] : main.download_rows) {
        EXPECT_EQ(latin_outside_names(row.text), 0) << row.text;
        for (const auto& [label, action] : row.buttons) EXPECT_EQ(latin_outside_names(label), 0) << label;
    }
}

// What the system and the engine say becomes one kind, worded by the shell
// in the user's language: no system's or engine's English in a Persian row.
TEST(DownloadFailures, EachCodeIsAKindTheShellWordsInTheUsersLanguage) {
    using Code = EngineDownloadFailure::Code;
    // The kinds are computed as the table is built, by the two forms of failure_of: one for system
    // errors, one for what the engine reports. Several causes may share a kind: a read-only folder
    // reads as permission denied, and network failures with status 200 or 0 are both a lost
    // connection, while 503 is the server's refusal.
    struct Case {
        const char* name;
        DownloadFailure kind;
        const char* english;
    } cases[] = {
        {"a full disk", failure_of(std::make_error_code(std::errc::no_space_on_device)), "No space left on device"},
        {"a folder not ours", failure_of(std::make_error_code(std::errc::permission_denied)), "Permission denied"},
        {"a read-only folder", failure_of(std::make_error_code(std::errc::read_only_file_system)), "Permission denied"},
        {"a folder gone", failure_of(std::make_error_code(std::errc::not_a_directory)), "The folder no longer exists"},
        {"another system error", failure_of(std::make_error_code(std::errc::io_error)), "An unexpected error occurred"},
        {"a broken connection", failure_of(EngineDownloadFailure{Code::network, 200, "x"}), "Connection lost"},
        {"no answer at all", failure_of(EngineDownloadFailure{Code::network, 0, "x"}), "Connection lost"},
        {"a server's error", failure_of(EngineDownloadFailure{Code::network, 503, "x"}), "The server refused the file"},
        {"an unwritable file", failure_of(EngineDownloadFailure{Code::destination, 200, "x"}),
         "The file could not be written"},
        {"an engine code of its own", failure_of(EngineDownloadFailure{Code::other, 0, "x"}),
         "An unexpected error occurred"},
    };
    const DownloadWords english(Language::english), persian(Language::persian);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(english.reason(c.kind), c.english);
        const std::string row = persian.failed("export.bin", persian.reason(c.kind));
        // Starts at the mark that closes the file's name, so the Latin letters of export.bin are
        // not counted. If the mark were missing, substr would throw and the test would fail.
        const std::string words = row.substr(row.find("\u2069"));  // after the file's name
        // The engine's message in the table is "x", a letter, so this would also catch that
        // message leaking into the row.
        for (const char letter : words) EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(letter))) << row;
    }
}

}  // namespace
}  // namespace webshell
