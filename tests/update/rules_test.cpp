// The platform-neutral rules: installer names, base64, progress figures,
// paths as text, the launch table and the update slot.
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

#include "update/base64.h"
#include "update/installer_name.h"
#include "update/launch_plan.h"
#include "update/lossy_utf8.h"
#include "update/progress.h"
#include "update/update_slot.h"

namespace kivro::update {
namespace {

// ---- installer names --------------------------------------------------------

struct NameCase {
    std::string filename;
    std::optional<std::string> name;  // nullopt: fails with `error`
    std::string error;
};

TEST(InstallerName, Rules) {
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
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got.value().name, *c.name);
        } else {
            ASSERT_FALSE(got.ok()) << got.value().name;
            EXPECT_EQ(got.error(), c.error);
        }
    }
}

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
        EXPECT_EQ(installer_kind_of(name), kind) << name;
    }
    EXPECT_EQ(installer_name_from("x.AppImage").value().kind, InstallerKind::AppImage);
}

// ---- base64 -----------------------------------------------------------------

std::optional<std::string> decoded(std::string_view text) {
    auto r = decode_base64(text);
    if (!r.ok()) {
        EXPECT_EQ(r.error(), "bad base64");
        return std::nullopt;
    }
    return r.value();
}

TEST(Base64, EdgeCases) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"QQ==", "A"},
        {"QQ", "A"},
        {"Q Q\n=", "A"},
        {"Q", ""},
        {"QQ==QUJD", "A"},             // everything after the first "=" is ignored ...
        {"QQ==!!\x01\xff-_", "A"},     // ... whatever it holds
        {"=!!", ""},
        {"", ""},
        {" \t\r\n", ""},
        {"QUJD", "ABC"},
        {"QUJ", "AB"},
        {"QUJDRA", "ABCD"},
        {"Q\tU\rJ\nD ", "ABC"},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldY", "ABCDEFGHIJKLMNOPQRSTUVWX"},   // the 16-character path
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVld", "ABCDEFGHIJKLMNOPQRSTUVW"},      // and its tail
        {"QUJD REVGR0hJSktMTU5PUFFSU1RVVldY", "ABCDEFGHIJKLMNOPQRSTUVWX"},  // a space breaks the alignment
        {"Q UJDREVGR0hJSktMTU5PUFFSU1RVVldY", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"+/+/", "\xfb\xff\xbf"},
        {"AAAA", std::string(3, '\0')},
        {"//8", "\xff\xff"},             // leftover bits are dropped, not checked
        {"QR==", "A"},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldY-", std::nullopt},
        {"QQ-=", std::nullopt},          // URL-safe alphabet is refused
        {"QQ_=", std::nullopt},
        {"QQ\v=", std::nullopt},         // vertical tab
        {"QQ\f=", std::nullopt},         // form feed
        {"QQ\x80=", std::nullopt},
        {"QQ\xff", std::nullopt},
        {std::string("QQ\0=", 4), std::nullopt},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldY\xc3\xa9", std::nullopt},  // non-ASCII after a fast run
        {"QUJDREVGR0hJSk\xc3\xa9tMTU5PUFFSU1RVVldY", std::nullopt},  // ... and inside one
        {"@", std::nullopt},
        {"[`{:", std::nullopt},          // neighbours of the ranges
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(decoded(text), want);
    }
}

TEST(Base64, Rfc4648Vectors) {
    std::ifstream in(KIVRO_TESTDATA_DIR "/base64/rfc4648-section10.tsv");
    ASSERT_TRUE(in) << "test data missing";
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("BASE64\t", 0) != 0) continue;
        std::istringstream cols(line);
        std::string kind, input, encoded;
        std::getline(cols, kind, '\t');
        std::getline(cols, input, '\t');
        std::getline(cols, encoded, '\t');
        EXPECT_EQ(decoded(encoded), input) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 7);  // the file holds the seven base64 vectors
}

// Reads base64.json: an array of [input string, array of byte values or null].
struct JsonCase {
    std::string input;
    std::optional<std::string> bytes;
};

std::string utf8_of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

std::vector<JsonCase> read_forgiving_cases(const std::string& text) {
    std::vector<JsonCase> cases;
    size_t i = text.find('[') + 1;
    auto skip_ws = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    for (;;) {
        skip_ws();
        if (text[i] == ']') break;
        if (text[i] == ',') { ++i; continue; }
        if (text[i] != '[') throw std::runtime_error("unexpected JSON");
        ++i;
        skip_ws();
        JsonCase c;
        ++i;  // opening quote
        while (text[i] != '"') {
            if (text[i] == '\\') {
                const char e = text[++i];
                if (e == 'u') {
                    c.input += utf8_of(static_cast<uint32_t>(std::stoul(text.substr(i + 1, 4), nullptr, 16)));
                    i += 4;
                } else {
                    c.input += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 'f' ? '\f' : e;
                }
                ++i;
            } else {
                c.input += text[i++];
            }
        }
        ++i;
        skip_ws();
        ++i;  // comma
        skip_ws();
        if (text.compare(i, 4, "null") == 0) {
            i += 4;
        } else {
            std::string bytes;
            ++i;
            for (;;) {
                skip_ws();
                if (text[i] == ']') { ++i; break; }
                if (text[i] == ',') { ++i; continue; }
                size_t used = 0;
                bytes += static_cast<char>(std::stoi(text.substr(i), &used));
                i += used;
            }
            c.bytes = bytes;
        }
        skip_ws();
        ++i;  // closing bracket of the pair
        cases.push_back(std::move(c));
    }
    return cases;
}

// That data is written for a forgiving decoder, which differs from ours in
// two ways. It skips form feed, which we refuse. And it refuses what it
// judges badly padded: a character count of 4n+1, "=" that is not exactly
// the padding a final group needs, or anything after the padding. We stop at
// the first "=", ignore the rest, and drop leftover bits, so we accept those
// inputs. Every other entry must decode the same in both.
TEST(Base64, AgreesWithForgivingDecoderWhereTheRulesMeet) {
    std::ifstream in(KIVRO_TESTDATA_DIR "/base64/base64.json");
    ASSERT_TRUE(in) << "test data missing";
    std::stringstream all;
    all << in.rdbuf();
    const auto cases = read_forgiving_cases(all.str());
    ASSERT_EQ(cases.size(), 71u);

    size_t agreed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        const auto ours = decoded(c.input);
        const bool has_form_feed = c.input.find('\f') != std::string::npos;
        if (c.bytes && has_form_feed) {
            EXPECT_EQ(ours, std::nullopt);
        } else if (!c.bytes && ours) {
            // Only padding or length can explain the difference: the text is
            // within our alphabet up to its first "=".
            const std::string head = c.input.substr(0, c.input.find('='));
            EXPECT_TRUE(head.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ \t\n\r") ==
                        std::string::npos);
        } else {
            EXPECT_EQ(ours, c.bytes);
            ++agreed;
        }
    }
    EXPECT_GE(agreed, 20u);
}

// ---- progress ---------------------------------------------------------------

TEST(Progress, Percent) {
    const std::vector<std::tuple<uint64_t, uint64_t, int32_t>> cases = {
        {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {1, 200, 1}, {5, 4, 100}, {0, 0, -1}, {12345, 0, -1},
        {0, 10, 0}, {10, 10, 100}, {199, 200, 100}, {1, 201, 0}, {UINT64_MAX, 1, 100}, {1, UINT64_MAX, 0},
    };
    for (const auto& [received, total, percent] : cases) {
        EXPECT_EQ(progress_percent(received, total), percent) << received << "/" << total;
    }
}

TEST(Progress, PayloadIsCompactAndOrdered) {
    EXPECT_EQ(progress_payload(1, 3), R"({"received":1,"total":3,"percent":33})");
    EXPECT_EQ(progress_payload(7, 0), R"({"received":7,"total":0,"percent":-1})");
    EXPECT_EQ(progress_payload(UINT64_MAX, UINT64_MAX),
              R"({"received":18446744073709551615,"total":18446744073709551615,"percent":100})");
}

// ---- paths as text ----------------------------------------------------------

TEST(LossyUtf8, ReplacesEachIllFormedSubsequence) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/tmp/kivro-update/a.exe", "/tmp/kivro-update/a.exe"},
        {"/t\xC3\xA9st/\xF0\x9F\x98\x80", "/t\xC3\xA9st/\xF0\x9F\x98\x80"},
        {"/a\xFF/b", "/a" + fffd + "/b"},
        {"\xC3", fffd},                            // truncated at the end
        {"\xE2\x82", fffd},                        // one replacement for a maximal prefix
        {"\xE2\x82x", fffd + "x"},
        {"\xC0\xAF", fffd + fffd},                 // overlong: neither byte can start a sequence
        {"\xED\xA0\x80", fffd + fffd + fffd},      // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\x80\x80", fffd + fffd},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(lossy_utf8(in), out) << testing::PrintToString(in);
    }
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
    EXPECT_FALSE(deb.runs_file_itself);
    EXPECT_EQ(deb.program, "xdg-open");
    EXPECT_EQ(deb.args, std::vector<std::string>{path});
}

// ---- update slot ------------------------------------------------------------

TEST(UpdateSlot, HoldsOneSession) {
    UpdateSlot slot;
    {
        auto guard = slot.lock();
        ASSERT_TRUE(guard.ok());
        EXPECT_FALSE(guard.value().session().has_value());
        guard.value().session() = UpdateSession{"/tmp/a.exe", 10, 0};
    }
    auto guard = slot.lock();
    ASSERT_TRUE(guard.ok());
    EXPECT_EQ(guard.value().session()->path, "/tmp/a.exe");
    EXPECT_EQ(guard.value().session()->total, 10u);
}

TEST(UpdateSlot, HolderThatFailsPoisonsItForGood) {
    UpdateSlot slot;
    const auto failing_holder = [&] {
        auto guard = slot.lock();
        ASSERT_TRUE(guard.ok());
        guard.value().session() = UpdateSession{"/tmp/half", 0, 0};
        throw std::runtime_error("holder failed");
    };
    EXPECT_THROW(failing_holder(), std::runtime_error);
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
        auto guard = slot.lock();
        guard.value().session() = UpdateSession{"p", 0, 0};
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                auto guard = slot.lock();
                guard.value().session()->received += 1;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(slot.lock().value().session()->received, 8000u);
}

}  // namespace
}  // namespace kivro::update
