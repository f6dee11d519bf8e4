// The signature matrix: files signed at test time by the real tools, checked
// in-process through verify_installer and end to end through the
// kivro-installer-check program.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "update/signature/installer_kind.h"
#include "update/signature/publisher.h"
#include "update/signature/verify.h"

namespace kivro::signature {
namespace {

using test::fixture_file;

constexpr std::string_view kRefusal = "installer signature failed verification: ";

struct Case {
    const char* file;
    const char* reason;       // nullptr: accepted
    const char* dir = "files";  // below the fixtures directory
};

std::string path_of(const Case& c) { return test::fixtures_dir() + "/" + c.dir + "/" + c.file; }

const Case kCases[] = {
    {"signed-a.deb", nullptr},
    {"signed-b.deb", nullptr},  // rotated key, signed by its subkey
    {"unsigned.deb", "no signature"},
    {"tampered-payload.deb", "signature does not match the file"},
    {"tampered-control.deb", "signature does not match the file"},
    {"other-key.deb", "signed by an unknown key"},
    {"lookalike-key.deb", "signed by an unknown key"},
    {"expired-key.deb", "signing key expired"},
    {"revoked-key.deb", "signing key revoked"},
    {"appended.deb", "truncated package"},
    {"moved-signature.deb", "signature does not match the file"},
    {"extra-member.deb", "unexpected package member"},
    {"duplicate-origin.deb", "duplicate package member"},
    {"weak-digest.deb", "weak signature digest"},
    {"text-signature.deb", "not a binary document signature"},
    {"two-signatures.deb", "more than one signature"},

    {"signed-a.AppImage", nullptr},
    {"signed-b.AppImage", nullptr},
    {"unsigned.AppImage", "no signature"},
    {"tampered-payload.AppImage", "signature does not match the file"},
    {"tampered-code.AppImage", "signature does not match the file"},
    {"tampered-header.AppImage", "signature does not match the file"},
    {"other-key.AppImage", "signed by an unknown key"},
    {"lookalike-key.AppImage", "signed by an unknown key"},
    {"expired-key.AppImage", "signing key expired"},
    {"revoked-key.AppImage", "signing key revoked"},
    {"appended.AppImage", "signature does not match the file"},
    {"moved-signature.AppImage", "signature does not match the file"},
    {"attacker-sig-key.AppImage", "signed by an unknown key"},
    {"junk-after-signature.AppImage", "data after the signature"},
    {"second-armor-block.AppImage", "malformed signature"},

    // Windows installers, signed with the test PKI by the Authenticode fixtures.
    {"signed64.exe", nullptr, "windows"},
    {"signed32.exe", nullptr, "windows"},
    {"timestamped.exe", nullptr, "windows"},
    {"expired-timestamped.exe", nullptr, "windows"},
    {"unsigned.exe", "no signature", "windows"},
    {"tampered-code.exe", "image digest mismatch", "windows"},
    {"rewritten-digest.exe", "bad signature", "windows"},
    {"other-publisher.exe", "wrong publisher", "windows"},
    {"lookalike-publisher.exe", "untrusted signer", "windows"},
    {"expired.exe", "signer certificate expired", "windows"},
    {"appended.exe", "data after signature", "windows"},
    {"moved-signature.exe", "image digest mismatch", "windows"},
    {"signed.msi", nullptr, "windows"},
    {"signed-dse.msi", nullptr, "windows"},
    {"unsigned.msi", "no signature", "windows"},
    {"tampered-payload-signed.msi", "image digest mismatch", "windows"},
    {"renamed-stream-dse.msi", "metadata digest mismatch", "windows"},
    {"other-publisher.msi", "wrong publisher", "windows"},
    {"lookalike-publisher.msi", "untrusted signer", "windows"},
    {"expired.msi", "signer certificate expired", "windows"},
    {"appended.msi", "data after signature", "windows"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

std::string case_name(const testing::TestParamInfo<Case>& info) {
    std::string n = info.param.file;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

class Fd {
  public:
    explicit Fd(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

const PublisherSetting& test_publisher() {
    static const PublisherSetting setting = [] {
        auto loaded = load_publisher_dir(test::publisher_dir());
        if (!loaded) throw std::runtime_error(loaded.error());
        return std::move(loaded).value();
    }();
    return setting;
}

InstallerKind kind_of(const std::string& file) { return installer_kind_from_name(file).value(); }

class SignatureMatrix : public testing::TestWithParam<Case> {};

TEST_P(SignatureMatrix, VerifyInstaller) {
    const Case& c = GetParam();
    Fd fd(path_of(c));
    ASSERT_GE(fd.get(), 0);
    // The check reads with pread only: the caller's offset stays where it was.
    ASSERT_EQ(lseek(fd.get(), 3, SEEK_SET), 3);
    auto r = verify_installer(fd.get(), kind_of(c.file), test_publisher());
    EXPECT_EQ(lseek(fd.get(), 0, SEEK_CUR), 3);
    if (c.reason == nullptr) {
        EXPECT_TRUE(r.ok()) << r.error();
    } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), std::string(kRefusal) + c.reason);
    }
}

TEST_P(SignatureMatrix, InstallerCheckTool) {
    const Case& c = GetParam();
    auto run = test::run_program({KIVRO_INSTALLER_CHECK, path_of(c), "--publisher", test::publisher_dir()});
    std::string kind(installer_kind_name(kind_of(c.file)));
    if (c.reason == nullptr) {
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, "kind: " + kind + "\nverdict: valid\nreason: signed by the configured publisher\n");
    } else {
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "kind: " + kind + "\nverdict: refused\nreason: " + std::string(kRefusal) + c.reason + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SignatureMatrix, testing::ValuesIn(kCases), case_name);

// A file accepted under our publisher is refused under another one.
TEST(SignatureChecks, OtherPublisherSettingRefusesOurFiles) {
    auto other = load_publisher_dir(test::other_publisher_dir());
    ASSERT_TRUE(other.ok()) << other.error();
    for (const char* file : {"signed-a.deb", "signed-a.AppImage"}) {
        Fd fd(fixture_file(file));
        auto r = verify_installer(fd.get(), kind_of(file), other.value());
        ASSERT_FALSE(r.ok()) << file;
        EXPECT_EQ(r.error(), std::string(kRefusal) + "signed by an unknown key");
    }
}

// The kind comes from the caller, not the file: a valid file of one kind is
// refused as another.
TEST(SignatureChecks, KindMismatchIsRefused) {
    Fd deb(fixture_file("signed-a.deb"));
    EXPECT_EQ(verify_installer(deb.get(), InstallerKind::AppImage, test_publisher()).error(),
              std::string(kRefusal) + "not an ELF file");
    Fd appimage(fixture_file("signed-a.AppImage"));
    EXPECT_EQ(verify_installer(appimage.get(), InstallerKind::Deb, test_publisher()).error(),
              std::string(kRefusal) + "not a debian package");
}

TEST(SignatureChecks, UnusableDescriptorsAreRefused) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    Fd dir(test::fixtures_dir());
    const std::pair<int, const char*> cases[] = {
        {-1, "cannot read the file"},
        {pipe_fds[0], "not a regular file"},
        {dir.get(), "not a regular file"},
    };
    for (auto [fd, reason] : cases)
        EXPECT_EQ(verify_installer(fd, InstallerKind::Deb, test_publisher()).error(), std::string(kRefusal) + reason);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

TEST(SignatureChecks, UnconfiguredSettingRefusesEveryKind) {
    Fd fd(fixture_file("signed-a.deb"));
    for (auto kind : {InstallerKind::Exe, InstallerKind::Msi, InstallerKind::AppImage, InstallerKind::Deb})
        EXPECT_EQ(verify_installer(fd.get(), kind, PublisherSetting{}).error(),
                  "installer signature failed verification: no publisher configured in this build");
}

TEST(SignatureChecks, SettingWithoutOpenPgpKeysRefusesLinuxKinds) {
    PublisherSetting windows_only = test_publisher();
    windows_only.openpgp_keys.clear();
    Fd fd(fixture_file("signed-a.deb"));
    EXPECT_EQ(verify_installer(fd.get(), InstallerKind::Deb, windows_only).error(),
              std::string(kRefusal) + "no openpgp key configured");
}

// Every library handle and descriptor is released, on success and refusal.
TEST(SignatureChecks, ChecksLeaveNoDescriptorOpen) {
    Fd good(fixture_file("signed-a.deb"));
    Fd bad(fixture_file("tampered-code.AppImage"));
    ASSERT_TRUE(verify_installer(good.get(), InstallerKind::Deb, test_publisher()).ok());
    const int before = test::open_fd_count();
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(verify_installer(good.get(), InstallerKind::Deb, test_publisher()).ok());
        EXPECT_FALSE(verify_installer(bad.get(), InstallerKind::AppImage, test_publisher()).ok());
    }
    EXPECT_EQ(test::open_fd_count(), before);
}

// The setting compiled into this build: unconfigured without a publisher
// directory (every installer refused), else exactly the directory's content.
TEST(BuiltinPublisher, MatchesTheBuildsPublisherDirectory) {
    const std::string built_dir = KIVRO_BUILT_PUBLISHER_DIR;
    const PublisherSetting& builtin = builtin_publisher();
    EXPECT_EQ(&builtin, &builtin_publisher());
    if (built_dir.empty()) {
        EXPECT_FALSE(builtin.configured);
        auto run = test::run_program({KIVRO_INSTALLER_CHECK, fixture_file("signed-a.deb")});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.out.find("reason: installer signature failed verification: no publisher configured in this build"),
                  std::string::npos)
            << run.out;
        return;
    }
    auto expected = load_publisher_dir(built_dir);
    ASSERT_TRUE(expected.ok()) << expected.error();
    EXPECT_TRUE(builtin.configured);
    EXPECT_EQ(builtin.authenticode_publisher, expected.value().authenticode_publisher);
    EXPECT_EQ(builtin.code_signing_roots, expected.value().code_signing_roots);
    EXPECT_EQ(builtin.timestamp_roots, expected.value().timestamp_roots);
    ASSERT_EQ(builtin.openpgp_keys.size(), expected.value().openpgp_keys.size());
    for (size_t i = 0; i < builtin.openpgp_keys.size(); ++i) {
        EXPECT_EQ(builtin.openpgp_keys[i].fingerprint, expected.value().openpgp_keys[i].fingerprint);
        EXPECT_EQ(builtin.openpgp_keys[i].armored, expected.value().openpgp_keys[i].armored);
    }
}

TEST(InstallerCheckTool, UsageErrors) {
    const std::string deb = fixture_file("signed-a.deb");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {deb, deb},
        {deb, "--publisher"},
        {deb, "--publisher", test::publisher_dir(), "--publisher", test::publisher_dir()},
        {deb, "--frobnicate"},
        {fixture_file("signed-a.deb") + ".zip"},
        {test::fixtures_dir() + "/no-such-file.deb"},
        {deb, "--publisher", test::fixtures_dir() + "/no-such-dir"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv{KIVRO_INSTALLER_CHECK};
        argv.insert(argv.end(), args.begin(), args.end());
        auto run = test::run_program(argv);
        EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(args);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find("usage: kivro-installer-check FILE [--publisher DIR]"), std::string::npos) << run.err;
    }
}

TEST(InstallerKind, FromFileNameEnding) {
    const std::pair<const char*, std::optional<InstallerKind>> cases[] = {
        {"setup.exe", InstallerKind::Exe},        {"SETUP.EXE", InstallerKind::Exe},
        {"a.Msi", InstallerKind::Msi},            {"x.AppImage", InstallerKind::AppImage},
        {"x.APPIMAGE", InstallerKind::AppImage},  {"p_1.0_all.deb", InstallerKind::Deb},
        {".deb", InstallerKind::Deb},             {"deb", std::nullopt},
        {"x.deb.zip", std::nullopt},              {"x.ex", std::nullopt},
        {"", std::nullopt},                       {"x.d\xc3\xa9" "b", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(installer_kind_from_name(name), kind) << name;
}

}  // namespace
}  // namespace kivro::signature
