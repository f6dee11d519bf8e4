// The single-instance rule through the fake bus: the names made from the
// identifier, and what a start does with each answer.
#include <gtest/gtest.h>

#include "../fake_platform.h"
#include "webshell/core/startup/single_instance.h"

namespace webshell {
namespace {

TEST(SingleInstance, TheNamesComeFromTheIdentifier) {
    const auto names = instance_names("io.kivro.desktop.videoedit");
    ASSERT_TRUE(names);
    EXPECT_EQ(names->bus_name, "io.kivro.desktop.videoedit");
    EXPECT_EQ(names->object_path, "/io/kivro/desktop/videoedit");
    EXPECT_EQ(names->interface, "io.kivro.desktop.videoedit.Instance");
    EXPECT_EQ(names->raise_method, "Raise");
    // A '-' is fine in a bus name but not in a path or an interface name.
    const auto dashed = instance_names("io.kivro.video-edit");
    ASSERT_TRUE(dashed);
    EXPECT_EQ(dashed->bus_name, "io.kivro.video-edit");
    EXPECT_EQ(dashed->object_path, "/io/kivro/video_edit");
    EXPECT_EQ(dashed->interface, "io.kivro.video_edit.Instance");
    // What is no well-known bus name claims nothing.
    for (const char* bad : {"", "videoedit", ":1.42", "io..kivro", "io.kivro.", ".io.kivro", "io.4kivro",
                            "io.kivro desktop", "io.kivro/desktop"}) {
        EXPECT_FALSE(instance_names(bad)) << bad;
    }
    EXPECT_FALSE(instance_names("io." + std::string(260, 'a')));
}

TEST(SingleInstance, OnlyATakenNameSendsThisStartAwayAfterAskingTheOwnerToRaise) {
    struct Case {
        const char* what;
        ClaimOutcome answer;
        bool runs;
    };
    for (const Case& c : {Case{"ours", ClaimOutcome::ours, true}, Case{"no bus to share", ClaimOutcome::alone, true},
                          Case{"taken", ClaimOutcome::taken, false}}) {
        SCOPED_TRACE(c.what);
        testing::FakePlatform platform;
        platform.instance_bus.answer = c.answer;
        int raised = 0;
        SingleInstance instance;
        instance.begin(platform, "io.kivro.desktop.videoedit", [&] { ++raised; });
        ASSERT_EQ(platform.instance_bus.claimed.size(), 1u);
        EXPECT_EQ(platform.instance_bus.waits, 0);  // begun, not waited for

        EXPECT_EQ(instance.this_start_runs(), c.runs);
        EXPECT_EQ(platform.instance_bus.raises_asked, c.runs ? 0 : 1);
        // The served method runs what this start was given.
        platform.instance_bus.serve_raise();
        EXPECT_EQ(raised, 1);
    }
}

TEST(SingleInstance, WithoutABusOrABusNameEveryStartRuns) {
    testing::FakePlatform platform;
    platform.instance_bus.present = false;
    SingleInstance without_bus;
    without_bus.begin(platform, "io.kivro.desktop.videoedit", [] {});
    EXPECT_TRUE(without_bus.this_start_runs());

    platform.instance_bus.present = true;
    platform.instance_bus.answer = ClaimOutcome::taken;
    SingleInstance no_name;
    no_name.begin(platform, "videoedit", [] {});
    EXPECT_TRUE(no_name.this_start_runs());
    EXPECT_TRUE(platform.instance_bus.claimed.empty());
}

}  // namespace
}  // namespace webshell
