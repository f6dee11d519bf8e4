// Loading publisher directories: the good layout, and each way a directory is
// refused, both by the loader and by the build-time embedder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "test_support.h"
#include "update/signature/publisher.h"

namespace kivro::signature {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

std::string key(const std::string& name) { return test::read_file(test::keys_dir() + "/" + name + ".asc"); }
std::string fpr(const std::string& name) { return test::key_value("FPR_" + name); }

// A fresh directory holding exactly `files`; each test uses its own name, as
// CTest may run them in parallel.
std::string make_dir(const std::string& name, const Files& files) {
    const std::string dir = test::fixtures_dir() + "/publisher-cases/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [path, content] : files) test::write_file(dir + "/" + path, content);
    return dir;
}

Files good_files() {
    return {
        {"authenticode/publisher-name.txt", "Kivro Test Publisher\n"},
        {"authenticode/roots/root.pem", test::read_file(test::fixtures_dir() + "/test-root.pem")},
        {"authenticode/timestamp-roots/ts.pem", test::read_file(test::fixtures_dir() + "/test-root.pem")},
        {"openpgp/" + fpr("A") + ".asc", key("a")},
        {"openpgp/" + fpr("B") + ".asc", key("b")},
    };
}

TEST(PublisherDir, LoadsTheFullLayout) {
    auto s = load_publisher_dir(make_dir("good", good_files()));
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s.value().configured);
    EXPECT_EQ(s.value().authenticode_publisher, "Kivro Test Publisher");
    ASSERT_EQ(s.value().code_signing_roots.size(), 1u);
    EXPECT_EQ(s.value().code_signing_roots[0].rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    EXPECT_EQ(s.value().timestamp_roots.size(), 1u);
    ASSERT_EQ(s.value().openpgp_keys.size(), 2u);
    for (const auto& k : s.value().openpgp_keys) EXPECT_TRUE(k.fingerprint == fpr("A") || k.fingerprint == fpr("B"));
}

TEST(PublisherDir, EitherPartAlone) {
    Files openpgp_only{{"openpgp/" + fpr("A") + ".asc", key("a")}};
    auto a = load_publisher_dir(make_dir("openpgp-only", openpgp_only));
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_TRUE(a.value().authenticode_publisher.empty());

    Files windows_only = good_files();
    windows_only.erase("openpgp/" + fpr("A") + ".asc");
    windows_only.erase("openpgp/" + fpr("B") + ".asc");
    auto w = load_publisher_dir(make_dir("authenticode-only", windows_only));
    ASSERT_TRUE(w.ok()) << w.error();
    EXPECT_TRUE(w.value().openpgp_keys.empty());
}

struct Refusal {
    const char* name;
    std::function<void(Files&)> breakage;
    const char* error_part;
};

const Refusal kRefusals[] = {
    {"key_under_another_fingerprint", [](Files& f) { f["openpgp/" + fpr("A") + ".asc"] = key("other"); },
     "fingerprint does not match the key"},
    {"lower_case_file_name",
     [](Files& f) {
         std::string lower = fpr("A");
         for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         f.erase("openpgp/" + fpr("A") + ".asc");
         f["openpgp/" + lower + ".asc"] = key("a");
     },
     "40-digit upper-case hex fingerprint"},
    {"key_not_armored", [](Files& f) { f["openpgp/" + fpr("A") + ".asc"] = "not a key\n"; },
     "not an armored public key"},
    {"key_truncated", [](Files& f) { f["openpgp/" + fpr("A") + ".asc"] = key("a").substr(0, 200); },
     "openpgp/"},
    {"secret_key", [](Files& f) { f["openpgp/" + fpr("A") + ".asc"] = key("a-secret"); },
     "not an armored public key"},
    {"secret_key_after_public_key", [](Files& f) { f["openpgp/" + fpr("A") + ".asc"] = key("a") + key("a-secret"); },
     "secret key material"},
    {"two_keys_in_one_file", [](Files& f) { f["openpgp/" + fpr("A") + ".asc"] = key("a") + key("other"); },
     "more than one primary key"},
    {"pem_not_parsing", [](Files& f) { f["authenticode/roots/root.pem"] = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"; },
     "authenticode/roots/root.pem: not a PEM certificate file"},
    {"pem_private_key_beside_certificate",
     [](Files& f) { f["authenticode/roots/root.pem"] += "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"; },
     "not a PEM certificate file"},
    {"timestamp_root_empty", [](Files& f) { f["authenticode/timestamp-roots/ts.pem"] = ""; },
     "authenticode/timestamp-roots/ts.pem: not a PEM certificate file"},
    {"name_two_lines", [](Files& f) { f["authenticode/publisher-name.txt"] = "Kivro\nOther\n"; },
     "must hold one line"},
    {"name_empty", [](Files& f) { f["authenticode/publisher-name.txt"] = "\n"; }, "must hold one line"},
    {"name_missing", [](Files& f) { f.erase("authenticode/publisher-name.txt"); },
     "authenticode/publisher-name.txt: missing"},
    {"no_code_signing_root", [](Files& f) { f.erase("authenticode/roots/root.pem"); },
     "no code-signing root certificate"},
    {"unexpected_file", [](Files& f) { f["openpgp/notes.txt"] = "x"; }, "not part of the publisher directory layout"},
    {"nested_key", [](Files& f) { f["openpgp/old/" + fpr("A") + ".asc"] = key("a"); },
     "not part of the publisher directory layout"},
    {"empty_directory", [](Files& f) { f.clear(); }, "holds neither authenticode/ nor openpgp/"},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class PublisherDirRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(PublisherDirRefusal, LoaderAndEmbedderRefuse) {
    Files files = good_files();
    GetParam().breakage(files);
    const std::string dir = make_dir(GetParam().name, files);

    auto s = load_publisher_dir(dir);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find(GetParam().error_part), std::string::npos) << s.error();

    // The build runs the same check and stops with the reason.
    const std::string out = test::fixtures_dir() + "/publisher-cases/" + GetParam().name + ".cpp";
    auto run = test::run_program({KIVRO_PUBLISHER_EMBED, dir, out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(GetParam().error_part), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, PublisherDirRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PublisherDir, MissingDirectoryIsRefused) {
    for (const std::string& dir : {test::fixtures_dir() + "/no-such-publisher", std::string()}) {
        auto s = load_publisher_dir(dir);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find("publisher directory not found"), std::string::npos) << s.error();
    }
}

TEST(PublisherEmbed, WritesTheDirectoryAsSource) {
    const std::string out = test::fixtures_dir() + "/publisher-cases/embedded.cpp";
    auto run = test::run_program({KIVRO_PUBLISHER_EMBED, make_dir("embedded", good_files()), out});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string source = test::read_file(out);
    EXPECT_NE(source.find("embedded_publisher_files()"), std::string::npos);
    // Every byte is escaped: no file content appears as text.
    EXPECT_EQ(source.find("BEGIN PGP"), std::string::npos);
}

}  // namespace
}  // namespace kivro::signature
