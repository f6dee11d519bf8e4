#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "webshell/core/state/remembered_state.h"
#include "webshell/core/state/state_text.h"

namespace webshell {
namespace {

// Keeps the text in memory and can be told to fail its writes.
class MemoryStorage final : public StateStorage {
  public:
    explicit MemoryStorage(std::optional<std::string> text, bool fail_writes = false)
        : text_(std::move(text)), fail_writes_(fail_writes) {}
    std::optional<std::string> read() override { return text_; }
    Result<void> replace(std::string_view text) override {
        ++writes;
        if (fail_writes_) return error("disk full");
        text_ = std::string(text);
        return {};
    }
    std::optional<std::string> text_;
    bool fail_writes_;
    int writes = 0;
};

TEST(StateText, RoundTripsAwkwardKeysAndValues) {
    const state::Entries entries{
        {"permission microphone https://panel.kivro.io", "allow"},
        {"a=b%c", "line\nbreak\ttab\x7f"},
        {"", ""},
        {"\xd8\xaa\xd8\xaf", "\xd8\xaa\xd8\xaf"},  // UTF-8 passes unescaped
    };
    const std::string text = state::encode(entries);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    auto back = state::decode(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, entries);
    EXPECT_EQ(state::decode(state::encode({})), state::Entries{});
}

TEST(StateText, AnythingButTheExactFormReadsAsNothing) {
    const std::string good = state::encode({{"zoom", "1.25"}, {"permission camera https://a", "deny"}});
    ASSERT_TRUE(state::decode(good));
    // Every cut of a good file is refused: a torn write is never half-read.
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(state::decode(std::string_view(good).substr(0, n))) << "cut at " << n;
    }
    const std::string header = "webshell-state 1\n";
    for (const std::string& bad : {
             std::string("webshell-state 2\nend 0\n"),
             header + "zoom=1\nend 2\n",            // count does not match
             header + "zoom=1\nend 1\nextra\n",     // bytes after the end
             header + "zoom=1\nzoom=2\nend 2\n",    // a key twice
             header + "zoom\nend 1\n",              // no '='
         }) {
        EXPECT_FALSE(state::decode(bad)) << bad;
    }
    for (const std::string& bad : {
             header + "a=%4\nend 1\n",     // escape cut short
             header + "a=%zz\nend 1\n",    // not hex
             header + "a=%41\nend 1\n",    // a byte that is never escaped
             header + "a=%3d\nend 1\n",    // lower-case hex is not ours
             header + "a=b\rc\nend 1\n",   // raw control byte
             header + "a=b=c\nend 1\n",    // raw '=' in the value
             header + "a=1\nend +1\n",
             header + "a=1\nend 1 \n",
         }) {
        EXPECT_FALSE(state::decode(bad)) << bad;
    }
}

TEST(RememberedState, ReadsOnceWritesThroughAndForgets) {
    auto storage = std::make_unique<MemoryStorage>(state::encode({{"zoom", "1.5"}}));
    MemoryStorage* seen = storage.get();
    RememberedState state(std::move(storage));
    EXPECT_EQ(state.get("zoom"), "1.5");
    EXPECT_EQ(state.get("other"), std::nullopt);

    const std::string key = state_key::permission("https://panel.kivro.io", "microphone");
    EXPECT_EQ(key, "permission microphone https://panel.kivro.io");
    ASSERT_TRUE(state.set(key, "allow"));
    EXPECT_EQ(state.get(key), "allow");
    auto stored = state::decode(*seen->text_);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at(key), "allow");
    EXPECT_EQ(stored->at("zoom"), "1.5");

    const int writes = seen->writes;
    ASSERT_TRUE(state.set(key, "allow"));  // unchanged: no write
    ASSERT_TRUE(state.erase("absent"));
    EXPECT_EQ(seen->writes, writes);

    ASSERT_TRUE(state.erase("zoom"));
    EXPECT_EQ(state::decode(*seen->text_)->count("zoom"), 0u);
}

TEST(RememberedState, TornMissingOrUnwritableStoreRemembersNothingAndNeverCrashes) {
    for (const std::optional<std::string>& text : {std::optional<std::string>{}, std::optional<std::string>{""},
                                            std::optional<std::string>{"webshell-state 1\npermission camera x=allow\n"},
                                            std::optional<std::string>{std::string(4096, '\0')}}) {
        RememberedState state(std::make_unique<MemoryStorage>(text));
        EXPECT_EQ(state.get("permission camera x"), std::nullopt);
    }
    auto failing = std::make_unique<MemoryStorage>(std::nullopt, /*fail_writes=*/true);
    RememberedState state(std::move(failing));
    auto written = state.set("zoom", "2");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "disk full");
    EXPECT_EQ(state.get("zoom"), "2");  // kept for this run

    RememberedState nowhere(nullptr);
    EXPECT_FALSE(nowhere.set("zoom", "2"));
    EXPECT_EQ(nowhere.get("zoom"), "2");
}

// A store larger than the limit is not ours, even in the right form; what
// would grow past it stays for this run, unwritten, so every write reads back.
TEST(RememberedState, ReadsAndWritesNoMoreThanTheLimit) {
    const std::string at_limit_value(kMaxStateBytes - state::encode({{"k", ""}}).size(), 'v');
    EXPECT_EQ(state::encode({{"k", at_limit_value}}).size(), kMaxStateBytes);
    EXPECT_EQ(RememberedState(std::make_unique<MemoryStorage>(state::encode({{"k", at_limit_value}}))).get("k"),
              at_limit_value);
    EXPECT_EQ(RememberedState(std::make_unique<MemoryStorage>(state::encode({{"k", at_limit_value + "v"}}))).get("k"),
              std::nullopt);
    auto near_full = std::make_unique<MemoryStorage>(state::encode({{"k", at_limit_value}}));
    MemoryStorage* near_full_seen = near_full.get();
    RememberedState full(std::move(near_full));
    EXPECT_FALSE(full.set("zoom", "2"));
    EXPECT_EQ(full.get("zoom"), "2");
    EXPECT_EQ(near_full_seen->writes, 0);
    EXPECT_EQ(state::decode(*near_full_seen->text_)->count("zoom"), 0u);
}

// A disk that takes its time to flush: each write waits until the test lets
// it go (at most a few seconds), and what each wrote is recorded.
struct SlowDisk {
    Result<void> replace(std::string_view text) {
        std::unique_lock hold(lock);
        ++started;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(5), [this] { return released; });
        written.emplace_back(text);
        return fail ? Result<void>(error("disk full")) : Result<void>();
    }
    void release() {
        std::lock_guard hold(lock);
        released = true;
        changed.notify_all();
    }
    void wait_started(int count) {
        std::unique_lock hold(lock);
        changed.wait_for(hold, std::chrono::seconds(5), [&] { return started >= count; });
    }
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool fail = false;
    int started = 0;
    std::vector<std::string> written;
};

// The store on that disk; the disk outlives it.
class SlowDiskStorage final : public StateStorage {
  public:
    explicit SlowDiskStorage(SlowDisk& disk) : disk_(disk) {}
    std::optional<std::string> read() override { return std::nullopt; }
    Result<void> replace(std::string_view text) override { return disk_.replace(text); }

  private:
    SlowDisk& disk_;
};

// In the background a change returns while the disk is still busy; changes
// meanwhile go in one later write of the newest state, and finishing waits
// for it.
TEST(RememberedState, InTheBackgroundChangesReturnAtOnceAndTheLastIsWrittenBeforeTheEnd) {
    SlowDisk disk;
    RememberedState state(std::make_unique<SlowDiskStorage>(disk), StateWrites::in_background);
    ASSERT_TRUE(state.set("zoom main", "1.1"));
    disk.wait_started(1);
    for (const char* level : {"1.2", "1.3", "1.4"}) ASSERT_TRUE(state.set("zoom main", level));
    ASSERT_TRUE(state.set("permission camera https://a", "deny"));
    {
        std::lock_guard hold(disk.lock);
        EXPECT_TRUE(disk.written.empty());  // no change returned after the disk
    }
    EXPECT_EQ(state.get("zoom main"), "1.4");
    disk.release();
    state.finish_writes();
    std::lock_guard hold(disk.lock);
    ASSERT_EQ(disk.written.size(), 2u);
    EXPECT_EQ(state::decode(disk.written[0])->at("zoom main"), "1.1");
    const auto last = state::decode(disk.written[1]);
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, (state::Entries{{"zoom main", "1.4"}, {"permission camera https://a", "deny"}}));
}

// A failed write in the background keeps the change for this run, and the
// next change is written again; going away writes what was given last.
TEST(RememberedState, InTheBackgroundAFailedWriteIsKeptForTheRunAndTheEndStillWrites) {
    SlowDisk disk;
    disk.released = true;
    disk.fail = true;
    {
        RememberedState state(std::make_unique<SlowDiskStorage>(disk), StateWrites::in_background);
        ASSERT_TRUE(state.set("zoom main", "2"));
        state.finish_writes();
        EXPECT_EQ(state.get("zoom main"), "2");
        {
            std::lock_guard hold(disk.lock);
            disk.fail = false;
        }
        ASSERT_TRUE(state.set("zoom main", "3"));
    }
    std::lock_guard hold(disk.lock);
    ASSERT_EQ(disk.written.size(), 2u);
    EXPECT_EQ(state::decode(disk.written[1])->at("zoom main"), "3");
}

}  // namespace
}  // namespace webshell
