// The platform-neutral rules: installer names, progress figures, the launch
// table and the update slot.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <cctype>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "update/installer_name.h"
#include "update/launch_plan.h"
#include "update/progress.h"
#include "update/update_slot.h"

namespace kivro::update {
namespace {

// ---- installer names --------------------------------------------------------

struct NameCase {
    std::string filename;
    std::optional<std::string> name;  // nullopt: fails with `error`
    // Read only when `name` is nullopt, so rows that expect success leave it empty.
    std::string error;
};

// The rows pin the order of the cleaning steps: the path is cut at the last slash or backslash,
// unwanted characters are dropped, outer dots are stripped, and only then are the length and the
// ending judged. So "..exe" shrinks to "exe" and fails for its kind, while "..." shrinks to
// nothing and fails as a name.
TEST(InstallerName, Rules) {
    // 128 characters is the longest name expected to pass; one more 'a' makes 129 and is refused.
    // The row with dots around the same stem starts at 4 + 124 + 4 + 3 = 135 characters and still
    // passes, which shows that the limit applies to the cleaned name.
    const std::string long_stem(124, 'a');  // + ".exe" = 128
    const std::vector<NameCase> cases = {
        {"setup.exe", "setup.exe", ""},
        {"C:\\Users\\me\\Downloads\\Setup 1.2.exe", "Setup1.2.exe", ""},
        {"../../etc/evil.deb", "evil.deb", ""},
        {"..\\..\\Windows\\evil.msi", "evil.msi", ""},
        {"a/b\\c/real.AppImage", "real.AppImage", ""},
        {"dir/", std::nullopt, "bad installer name"},
        {"dir\\", std::nullopt, "bad installer name"},
        {"...", std::nullopt, "bad installer name"},
        {"", std::nullopt, "bad installer name"},
        {"  ", std::nullopt, "bad installer name"},
        {"setup.exe.", "setup.exe", ""},
        {"..exe", std::nullopt, "unsupported installer kind"},
        {"\xD9\x86\xD8\xB5\xD8\xA8.deb", std::nullopt, "unsupported installer kind"},  // non-ASCII stem: "deb" is left
        {"SETUP.EXE", "SETUP.EXE", ""},
        {"Kivro-1.1_x86_64.APPIMAGE", "Kivro-1.1_x86_64.APPIMAGE", ""},
        {"pkg.dEb", "pkg.dEb", ""},
        {"setup.zip", std::nullopt, "unsupported installer kind"},
        {"setup.exe.zip", std::nullopt, "unsupported installer kind"},
        {"exe", std::nullopt, "unsupported installer kind"},
        {".exe", std::nullopt, "unsupported installer kind"},  // the leading dot goes, "exe" is left
        {"x.exe", "x.exe", ""},
        {"se t\tu\np!@#$%^&*().e x e", "setup.exe", ""},
        {long_stem + ".exe", long_stem + ".exe", ""},
        {"a" + long_stem + ".exe", std::nullopt, "bad installer name"},
        {"...." + long_stem + ".exe...", long_stem + ".exe", ""},        // dots stripped before the count
        {"  " + long_stem + " .exe", long_stem + ".exe", ""},            // dropped characters don't count
        {std::string("se\0tup.exe", 10), "setup.exe", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        const auto got = installer_name_from(c.filename);
        if (c.name) {
            // value() is read on the next line, so an unexpected refusal has to end the test here;
            // the rows after it are then not tried.
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got.value().name, *c.name);
        } else {
            ASSERT_FALSE(got.ok()) << got.value().name;
            EXPECT_EQ(got.error(), c.error);
        }
    }
}

// Apart from its last check, this calls the kind lookup directly, without the cleaning that
// installer_name_from does. That is why "a.exe " has no kind here, although the trailing space
// would be dropped on the other route. Only the final ending counts: "a.deb.exe" is an Exe.
TEST(InstallerName, KindsByEndingInOrder) {
    const std::vector<std::pair<std::string, std::optional<InstallerKind>>> cases = {
        {"a.exe", InstallerKind::Exe},      {"a.EXE", InstallerKind::Exe},
        {"a.msi", InstallerKind::Msi},      {"a.MsI", InstallerKind::Msi},
        {"a.appimage", InstallerKind::AppImage}, {"a.AppImage", InstallerKind::AppImage},
        {"a.deb", InstallerKind::Deb},      {"a.DEB", InstallerKind::Deb},
        {"a.deb.exe", InstallerKind::Exe},  {"a.exe.deb", InstallerKind::Deb},
        {"exe", std::nullopt},              {"xe", std::nullopt},
        {"a.exe ", std::nullopt},           {"a.appimag", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(kivro::signature::installer_kind_from_name(name), kind) << name;
    }
    // The kind also has to travel with the cleaned name in the combined result.
    EXPECT_EQ(installer_name_from("x.AppImage").value().kind, InstallerKind::AppImage);
}

// ---- progress ---------------------------------------------------------------

TEST(Progress, Percent) {
    // Rounding is to the nearest whole number with halves going up: 1/8 is 12.5 and gives 13,
    // 1/200 is 0.5 and gives 1, 1/201 is just under 0.5 and gives 0. 199/200 therefore shows 100
    // before the download is complete. An unknown total (0) gives -1, and more than the total is
    // capped at 100. The UINT64_MAX rows are there because that value times 100 does not fit in 64
    // bits.
    const std::vector<std::tuple<uint64_t, uint64_t, int32_t>> cases = {
        {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {1, 200, 1}, {5, 4, 100}, {0, 0, -1}, {12345, 0, -1},
        {0, 10, 0}, {10, 10, 100}, {199, 200, 100}, {1, 201, 0}, {UINT64_MAX, 1, 100}, {1, UINT64_MAX, 0},
    };
    for (const auto& [received, total, percent] : cases) {
        EXPECT_EQ(progress_percent(received, total), percent) << received << "/" << total;
    }
}

// Compared as text, not as parsed JSON, so a changed key order or an added space fails the test.
TEST(Progress, PayloadIsCompactAndOrdered) {
    EXPECT_EQ(progress_payload(1, 3), R"({"received":1,"total":3,"percent":33})");
    EXPECT_EQ(progress_payload(7, 0), R"({"received":7,"total":0,"percent":-1})");
    // The largest count must come out digit for digit; passing it through a double would end in
    // 616 instead of 615.
    EXPECT_EQ(progress_payload(UINT64_MAX, UINT64_MAX),
              R"({"received":18446744073709551615,"total":18446744073709551615,"percent":100})");
}

// ---- launch table -----------------------------------------------------------

TEST(LaunchPlan, EachKind) {
    const std::string path = "/tmp/kivro-update/x";
    const std::vector<std::string> switches = {"/S", "/UPDATE", "/R"};
    const auto exe = launch_plan_for(InstallerKind::Exe, path);
    const auto msi = launch_plan_for(InstallerKind::Msi, path);
    const auto app = launch_plan_for(InstallerKind::AppImage, path);
    const auto deb = launch_plan_for(InstallerKind::Deb, path);
    EXPECT_TRUE(exe.runs_file_itself);
    EXPECT_EQ(exe.args, switches);
    EXPECT_TRUE(msi.runs_file_itself);  // no package installer in front
    EXPECT_EQ(msi.args, switches);
    EXPECT_TRUE(app.runs_file_itself);
    EXPECT_TRUE(app.args.empty());
    // A package is not started itself: its path becomes the single argument of the opener. For the
    // other kinds the path does not appear among the arguments.
    EXPECT_FALSE(deb.runs_file_itself);
    EXPECT_EQ(deb.program, "xdg-open");
    EXPECT_EQ(deb.args, std::vector<std::string>{path});
}

// ---- update slot ------------------------------------------------------------

UpdateSession session_at(std::string path, uint64_t total = 0) {
    // `received` and `end` keep their defaults; the threaded test below counts on `received`
    // starting at 0.
    UpdateSession session;
    session.path = std::move(path);
    session.total = total;
    return session;
}

TEST(UpdateSlot, HoldsOneSession) {
    UpdateSlot slot;
    {
        // The braces end this hold before the second lock(), so what the second guard sees must
        // live in the slot, not in the guard.
        auto guard = slot.lock();
        ASSERT_TRUE(guard.ok());
        EXPECT_FALSE(guard.value().session().has_value());
        guard.value().session() = session_at("/tmp/a.exe", 10);
    }
    auto guard = slot.lock();
    ASSERT_TRUE(guard.ok());
    EXPECT_EQ(guard.value().session()->path, "/tmp/a.exe");
    EXPECT_EQ(guard.value().session()->total, 10u);
}

TEST(UpdateSlot, ASessionEndsOnceWhenReplacedOrDroppedUnlessReleased) {
    std::vector<std::string> ended;
    const auto session = [&](const char* name) {
        UpdateSession s = session_at(name);
        // `ended` is captured by reference and must outlive each slot that holds a session. `name`
        // is copied, because the parameter is gone by the time the callback runs.
        s.end = SessionEnd([&ended, name] { ended.push_back(name); });
        // Handing the session out must pass its end along with it; if the moved-from one fired as
        // well, a name would be recorded too early and twice.
        return s;
    };
    {
        UpdateSlot slot;
        auto guard = slot.lock();
        guard.value().session() = session("first");
        guard.value().session() = session("second");
        EXPECT_EQ(ended, std::vector<std::string>{"first"});
        // Replacing "second" records it at once. "third" is released on the next line, so when the
        // slot goes away at the closing brace nothing more is added.
        guard.value().session() = session("third");
        guard.value().session()->end.release();  // handed off: nothing to tidy
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"first", "second"}));
    {
        UpdateSlot slot;
        // The temporary guard is gone at the semicolon, but the session stays in the slot until
        // the closing brace, and that is when "last" is recorded.
        slot.lock().value().session() = session("last");
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"first", "second", "last"}));
}

TEST(UpdateSlot, HolderThatFailsPoisonsItForGood) {
    UpdateSlot slot;
    const auto failing_holder = [&] {
        auto guard = slot.lock();
        ASSERT_TRUE(guard.ok());
        guard.value().session() = session_at("/tmp/half");
        // Unwinding destroys the guard while this exception is in flight, which is how the slot
        // learns that its holder failed with a half-written session inside.
        throw std::runtime_error("holder failed");
    };
    EXPECT_THROW(failing_holder(), std::runtime_error);
    // Tried twice, because a refused lock() must not clear the poison for the next caller.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto again = slot.lock();
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error(), "state poisoned");
    }
}

TEST(UpdateSlot, OnlyFailuresWhileHeldPoison) {
    UpdateSlot slot;
    // Thrown after the guard is gone.
    const auto fails_after_release = [&] {
        { auto guard = slot.lock(); }
        throw std::runtime_error("after release");
    };
    EXPECT_THROW(fails_after_release(), std::runtime_error);
    EXPECT_TRUE(slot.lock().ok());

    // Taken and released normally by a destructor that runs during another
    // failure's unwinding: that holder did not fail.
    struct UsesSlotWhileUnwinding {
        UpdateSlot& slot;
        ~UsesSlotWhileUnwinding() {
            // An exception is already in flight when this guard is taken and still is when it
            // goes. A slot that only asked whether any exception was active would poison itself
            // here; what matters is whether a new one started during the hold.
            auto guard = slot.lock();
            EXPECT_TRUE(guard.ok());
        }
    };
    const auto fails_elsewhere = [&] {
        UsesSlotWhileUnwinding user{slot};
        throw std::runtime_error("elsewhere");
    };
    EXPECT_THROW(fails_elsewhere(), std::runtime_error);
    EXPECT_TRUE(slot.lock().ok());
}

TEST(UpdateSlot, SerialisesHolders) {
    UpdateSlot slot;
    {
        // The threads dereference the session without checking, so one has to be in place before
        // they start.
        auto guard = slot.lock();
        guard.value().session() = session_at("p");
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                auto guard = slot.lock();
                // A plain read-modify-write, with only the guard keeping threads apart.
                // Overlapping holders could lose increments and leave less than 8 × 1000 = 8000.
                guard.value().session()->received += 1;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(slot.lock().value().session()->received, 8000u);
}

}  // namespace
}  // namespace kivro::update
