// Images as resources of the calling web view: made, read back, closed, and
// out of reach of every other view.
#include <gtest/gtest.h>

#include <deque>

#include "call_router.h"
#include "webshell/core/image_commands.h"
#include "webshell/core/resource_table.h"

namespace webshell {
namespace {

using testing::Answer;

// Checks a table that keeps resources apart by view, and the image commands that store their
// results in it. The table is tested first by itself, then through commands answered within the
// call, and last with the decoding held in a queue. In that last part an id is reserved when the
// call arrives, the queued job does the decoding, and its second half settles the answer back on
// the loop. Dropping a view's resources in between settles its waiting calls with an error, and
// the late result is discarded.
struct Blob final : Resource {};

TEST(ResourceTable, IdsBelongToOneViewAndAreNeverReused) {
    ResourceTable table;
    const ResourceId first = table.add("main", std::make_shared<Blob>());
    const ResourceId second = table.add("main", std::make_shared<Blob>());
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Ids are counted per view, so the first one of "other" is 1 again.
    EXPECT_EQ(table.add("other", std::make_shared<Blob>()), 1u);

    EXPECT_TRUE(table.get<Blob>("main", first));
    // Asking with the wrong type fails just as a missing id does, so an id cannot be used as
    // another kind of resource.
    EXPECT_FALSE(table.get<Image>("main", first));  // another kind
    EXPECT_FALSE(table.get<Blob>("elsewhere", first));

    ASSERT_TRUE(table.close("main", first));
    const auto again = table.close("main", first);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "resource 1 does not exist");

    // A new document drops everything, and its ids continue where the old
    // ones stopped.
    table.forget("main");
    EXPECT_EQ(table.size("main"), 0u);
    EXPECT_FALSE(table.get<Blob>("main", second));
    // Ids 1 and 2 were given out before, so the next is 3 although the view is empty. A number
    // kept from the old document therefore cannot name a new resource.
    EXPECT_EQ(table.add("main", std::make_shared<Blob>()), 3u);
    EXPECT_EQ(table.size("other"), 1u);
}

TEST(ResourceTable, ClosedResourceLivesOnWhileInUse) {
    ResourceTable table;
    const ResourceId id = table.add("main", std::make_shared<Blob>());
    auto held = table.get<Blob>("main", id);
    ASSERT_TRUE(held);
    ASSERT_TRUE(table.close("main", id));
    // The table has let go of its share, which leaves the one held here. Code still working with a
    // resource is not cut off by a close.
    EXPECT_EQ(held.value().use_count(), 1);
}

class ImageCommandsTest : public ::testing::Test {
  protected:
    // The fake decoder accepts anything whose first byte is 'P' and returns one fixed pixel, so
    // tests know the result without a real image. No file loader is set, which the image.from_path
    // call further down relies on.
    ImageCommandsTest() {
        ImageCodec codec;
        codec.decode = [this](std::span<const std::uint8_t> bytes) -> Result<Image> {
            decoded_bytes = bytes.size();
            if (bytes.empty() || bytes[0] != 'P') return error("unsupported image format: PNG or JPEG expected");
            return Image({9, 8, 7, 6}, 1, 1);
        };
        register_image_commands(open.router, resources, codec);
    }
    Answer call(const std::string& cmd, const std::string& args, const std::string& view = "main") {
        return open.call(cmd, args, view);
    }

    testing::OpenRouter open;
    ResourceTable resources;
    std::size_t decoded_bytes = 0;
};

TEST_F(ImageCommandsTest, NewImageReadsBackAndCloses) {
    // Two pixels of four bytes each, so exactly 8 values are needed.
    const Answer made = call("image.new", R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})");
    ASSERT_TRUE(made.ok) << made.json;
    EXPECT_EQ(made.json, "1");
    EXPECT_EQ(call("image.size", R"({"rid":1})").json, R"({"width":2,"height":1})");
    EXPECT_EQ(call("image.rgba", R"({"rid":1})").json, "[1,2,3,4,5,6,7,8]");

    // Another view cannot see it.
    const Answer foreign = call("image.rgba", R"({"rid":1})", "other");
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(foreign.json, R"("resource 1 does not exist")");

    EXPECT_TRUE(call("resources.close", R"({"rid":1})").ok);
    // Closing a second time is an error with the same text as reading a closed image.
    for (const char* cmd : {"image.size", "resources.close"}) {
        const Answer gone = call(cmd, R"({"rid":1})");
        EXPECT_FALSE(gone.ok) << cmd;
        EXPECT_EQ(gone.json, R"("resource 1 does not exist")") << cmd;
    }
}

TEST_F(ImageCommandsTest, RefusesWhatDoesNotAddUp) {
    struct Case {
        const char* args;
        const char* error;
    };
    // The size is checked before the bytes are counted, so the large cases can pass an empty list.
    // There are two limits: 16385x1 has few pixels but too long a side, while 16384x16384 has
    // allowed sides but 268435456 pixels in all.
    const Case cases[] = {
        {R"({"rgba":[1,2,3],"width":1,"height":1})", R"("image of 1x1 needs 4 bytes of RGBA, got 3")"},
        {R"({"rgba":[],"width":0,"height":5})", R"("image has no pixels")"},
        {R"({"rgba":[],"width":16385,"height":1})", R"("image of 16385x1 is too large")"},
        {R"({"rgba":[],"width":16384,"height":16384})", R"("image of 16384x16384 is too large")"},
        // Sizes whose product would wrap around in 64 bits.
        {R"({"rgba":[],"width":4294967296,"height":4294967296})", R"("image of 4294967296x4294967296 is too large")"},
        {R"({"rgba":[256],"width":1,"height":1})",
         R"("invalid args `rgba` for command `image.new`: invalid type: integer `256`, expected a byte")"},
        {R"({"rgba":[1,2,3,4],"width":-1,"height":1})",
         R"("invalid args `width` for command `image.new`: invalid value: integer `-1`, expected a non-negative integer")"},
        {R"({"rgba":[1,2,3,4],"width":1})",
         R"("invalid args `height` for command `image.new`: command image.new missing required key height")"},
    };
    for (const auto& c : cases) {
        const Answer answer = call("image.new", c.args);
        EXPECT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.json, c.error) << c.args;
    }
    // None of the refused calls may leave an entry in the table.
    EXPECT_EQ(resources.size("main"), 0u);

    const Answer no_rid = call("image.size", R"({"rid":"1"})");
    EXPECT_EQ(no_rid.json,
              R"("invalid args `rid` for command `image.size`: invalid type: string \"1\", expected a non-negative integer")");
    // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits; the answer has to name the full
    // number.
    EXPECT_EQ(call("resources.close", R"({"rid":4294967297})").json, R"("resource 4294967297 does not exist")");
}

TEST_F(ImageCommandsTest, FromBytesGoesThroughTheDecoder) {
    // 80 is the code of 'P', which the fake decoder looks for; the 1 in the failing call below is
    // not.
    const Answer made = call("image.from_bytes", R"({"bytes":[80,1,2]})");
    ASSERT_TRUE(made.ok) << made.json;
    EXPECT_EQ(decoded_bytes, 3u);
    EXPECT_EQ(call("image.rgba", made.json.empty() ? "{}" : R"({"rid":)" + made.json + "}").json, "[9,8,7,6]");

    const Answer bad = call("image.from_bytes", R"({"bytes":[1]})");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.json, R"("unsupported image format: PNG or JPEG expected")");
    // The one entry is the first image; the failed decode added none.
    EXPECT_EQ(resources.size("main"), 1u);

    // Without a loader the command says so instead of pretending.
    const Answer no_loader = call("image.from_path", R"({"path":"/x.png"})");
    EXPECT_FALSE(no_loader.ok);
    EXPECT_EQ(no_loader.json, R"("images cannot be loaded here")");
}

// An application whose off-loop work waits until the test runs it, as if the
// worker thread were still busy with it.
class HeldJobs final : public AppHandle {
  public:
    bool emit(std::string_view, std::string) override { return true; }
    void exit(int) override {}
    // Keeps the job instead of running it, so a test can look at the state while the work is
    // pending.
    void run_off_loop(OffLoopJob job) override { jobs.push_back(std::move(job)); }
    // The oldest job, then what it hands back to the loop.
    void finish_next() {
        // Taken out of the list before it runs, so a job that queues another one does not disturb
        // the list in use.
        OffLoopJob job = std::move(jobs.front());
        jobs.erase(jobs.begin());
        // The job does the slow part and returns the part meant for the loop, which may be empty.
        // Both run here on the test's thread, in that order.
        if (auto then = job()) then();
    }
    std::vector<OffLoopJob> jobs;
};

class ImagesMadeOffTheLoop : public ::testing::Test {
  protected:
    ImagesMadeOffTheLoop() {
        ImageCodec codec;
        // Counts its runs, which lets a test tell when the decoding took place.
        codec.decode = [this](std::span<const std::uint8_t> bytes) -> Result<Image> {
            ++decoded;
            if (bytes.empty() || bytes[0] != 'P') return error("unsupported image format: PNG or JPEG expected");
            return Image({9, 8, 7, 6}, 1, 1);
        };
        codec.load_file = [this](const std::string& path) -> Result<Image> {
            ++decoded;
            if (path != "/app/pic.png") return error("cannot open image file " + path);
            return Image({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1);
        };
        register_image_commands(router, resources, codec);
    }
    // The answer stays where the call's responder can reach it, however late.
    const Answer& call(const std::string& cmd, const std::string& args) {
        // A deque keeps references to its elements valid when more are added at the end. A vector
        // could move them and leave the responders of pending calls writing to freed memory.
        Answer& answer = answers.emplace_back();
        router.route(R"({"cmd":")" + cmd + R"(","args":)" + args + "}",
                     Caller{"https://panel.kivro.io", "main", "main"},
                     std::make_unique<testing::RecordingResponder>(answer));
        return answer;
    }

    std::deque<Answer> answers;  // outlives every call still pending
    std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
    StateRegistry state;
    // Built from jobs and state, so it has to be declared after both: members are initialized in
    // the order of their declaration.
    CommandRouter router{[](std::string_view, const Caller&) -> Result<void> { return {}; }, jobs, state};
    ResourceTable resources;
    int decoded = 0;
};

TEST_F(ImagesMadeOffTheLoop, AnswerWhenTheWorkIsDoneWhileOtherCallsAnswerAtOnce) {
    struct Case {
        const char* cmd;
        const char* args;
        const char* size;
    };
    for (const Case& c : {Case{"image.from_bytes", R"({"bytes":[80,1,2]})", R"({"width":1,"height":1})"},
                          Case{"image.from_path", R"({"path":"/app/pic.png"})", R"({"width":2,"height":1})"}}) {
        // A reference, not a copy: the answer is filled in later, and an empty text means that it
        // has not come yet.
        const Answer& made = call(c.cmd, c.args);
        EXPECT_TRUE(made.json.empty()) << c.cmd;
        EXPECT_EQ(decoded, 0) << c.cmd;  // nothing decoded on the loop
        EXPECT_EQ(call("image.new", R"({"rgba":[1,2,3,4],"width":1,"height":1})").ok, true) << c.cmd;

        // One job for two calls: image.new was answered without queueing anything.
        ASSERT_EQ(jobs->jobs.size(), 1u);
        jobs->finish_next();
        EXPECT_EQ(decoded, 1) << c.cmd;
        ASSERT_TRUE(made.ok) << made.json;
        EXPECT_EQ(call("image.size", R"({"rid":)" + made.json + "}").json, c.size) << c.cmd;
        decoded = 0;
    }
    // Two rounds, each leaving one decoded image and one from image.new.
    EXPECT_EQ(resources.size("main"), 4u);
}

TEST_F(ImagesMadeOffTheLoop, ErrorsKeepTheirTextsAndLeaveNothingBehind) {
    const Answer& bad = call("image.from_bytes", R"({"bytes":[1]})");
    const Answer& missing = call("image.from_path", R"({"path":"/elsewhere.png"})");
    EXPECT_EQ(resources.size("main"), 2u);  // their ids are held meanwhile
    // The first job belongs to the bytes and the second to the path. Both fail, and the ids held
    // for them are given up.
    jobs->finish_next();
    jobs->finish_next();
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.json, R"("unsupported image format: PNG or JPEG expected")");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.json, R"("cannot open image file /elsewhere.png")");
    EXPECT_EQ(resources.size("main"), 0u);

    // Arguments are read before any work is queued.
    const Answer& no_bytes = call("image.from_bytes", R"({"bytes":"P"})");
    EXPECT_FALSE(no_bytes.ok);
    EXPECT_TRUE(no_bytes.json.starts_with(R"("invalid args `bytes` for command `image.from_bytes`)")) << no_bytes.json;
    // Bad arguments are answered at once, so no job is left waiting.
    EXPECT_TRUE(jobs->jobs.empty());
}

TEST_F(ImagesMadeOffTheLoop, DocumentGoneMeanwhileGetsNoImage) {
    const Answer& made = call("image.from_bytes", R"({"bytes":[80]})");
    // Comes between the call and its job, as when the page navigates while the image is being
    // decoded.
    resources.forget("main");  // a new document
    // The old document's call is settled at once, not kept.
    EXPECT_FALSE(made.ok);
    EXPECT_FALSE(made.json.empty());
    // Copied because made refers to the live answer, and comparing that with itself would prove
    // nothing.
    const Answer before = made;

    jobs->finish_next();
    // The queued work still runs, but its image is dropped: the table stays empty and the answer
    // already given does not change.
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(resources.size("main"), 0u);
    EXPECT_EQ(made.json, before.json);  // answered once only
    EXPECT_FALSE(call("image.size", R"({"rid":1})").ok);
}

}  // namespace
}  // namespace webshell
