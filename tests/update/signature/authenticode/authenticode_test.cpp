// The Authenticode checks over real signed installers: every file here was
// built and signed by the fixture scripts with the real tools.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "update/signature/authenticode.h"

namespace kivro::signature {
namespace {

const std::string kFixtures = KIVRO_AUTHENTICODE_FIXTURES;

// A file that cannot be opened yields an empty string and no error here.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The setting a build with the test PKI's publisher directory would carry.
PublisherSetting test_publisher() {
    // Built afresh on each call, so a test can alter its own copy without touching the others.
    PublisherSetting p;
    p.configured = true;
    p.authenticode_publisher = "Kivro Test Publisher";
    // Code-signing and timestamp roots are separate lists; a root in one gives no trust in the
    // other, as tests below check by swapping them.
    p.code_signing_roots = {read_text(kFixtures + "/pki/authenticode/roots/root.pem")};
    p.timestamp_roots = {read_text(kFixtures + "/pki/authenticode/timestamp-roots/timestamp-root.pem")};
    return p;
}

// Owns one descriptor and closes it once; copying is deleted because two owners would close the
// same number twice. A negative value from a failed open is accepted and not closed, so callers
// check get() first.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { if (fd_ >= 0) close(fd_); }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Picked by the caller, not derived from the file's ending, which lets a program be fed to the
// package check and the other way round.
enum class Kind { Pe, Msi };

// The verdict for a file: "" when accepted, else the refusal's reason.
std::string verdict(Kind kind, int fd, const PublisherSetting& publisher) {
    const auto r = kind == Kind::Pe ? verify_authenticode_pe(fd, publisher) : verify_authenticode_msi(fd, publisher);
    return r ? "" : r.error();
}

std::string verdict_for_file(Kind kind, const std::string& name, const PublisherSetting& publisher) {
    Fd fd(open((kFixtures + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    // This text equals no expected verdict, so an absent fixture fails its test by name instead of
    // passing for a malformed file.
    if (fd.get() < 0) return "fixture missing: " + name;
    return verdict(kind, fd.get(), publisher);
}

struct FileCase {
    const char* file;
    const char* expected;  // "" = accepted
};

// gtest prints a parameter through this operator when a case fails; without it the struct would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.file; }

class SignedExe : public testing::TestWithParam<FileCase> {};
class SignedMsi : public testing::TestWithParam<FileCase> {};

TEST_P(SignedExe, Verdict) {
    EXPECT_EQ(verdict_for_file(Kind::Pe, GetParam().file, test_publisher()), GetParam().expected);
}

TEST_P(SignedMsi, Verdict) {
    EXPECT_EQ(verdict_for_file(Kind::Msi, GetParam().file, test_publisher()), GetParam().expected);
}

// gtest accepts only letters, digits and underscores in a case name, and names must be unique
// within a suite. "signed-sha512.exe" becomes "signed_sha512". Copying stops at the first dot, so
// two files in one list that differ only in their ending would collide.
std::string case_name(const testing::TestParamInfo<FileCase>& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char* p = info.param.file; *p && *p != '.'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, SignedExe,
    testing::Values(
        FileCase{"signed64.exe", ""},
        FileCase{"signed32.exe", ""},
        FileCase{"signed-sha512.exe", ""},
        FileCase{"timestamped.exe", ""},
        FileCase{"expired-timestamped.exe", ""},
        FileCase{"overlay-signed.exe", ""},
        FileCase{"unsigned.exe", "no signature"},
        FileCase{"tampered-code.exe", "image digest mismatch"},
        FileCase{"moved-signature.exe", "image digest mismatch"},
        FileCase{"flipped-signature.exe", "bad signature"},
        FileCase{"rewritten-digest.exe", "bad signature"},
        FileCase{"appended.exe", "data after signature"},
        FileCase{"stuffed.exe", "malformed signature"},
        FileCase{"other-publisher.exe", "wrong publisher"},
        FileCase{"lookalike-publisher.exe", "untrusted signer"},
        FileCase{"serverauth.exe", "signer not allowed to sign code"},
        FileCase{"expired.exe", "signer certificate expired"},
        FileCase{"expired-signing-time.exe", "signer certificate expired"},
        FileCase{"expired-rogue-timestamp.exe", "untrusted timestamp"},
        FileCase{"lifetime-timestamped.exe", "signer certificate expired"},
        FileCase{"sha1.exe", "unsupported digest"},
        FileCase{"md5.exe", "unsupported digest"}),
    case_name);

// The two tampered payloads give an image digest mismatch whether or not the file is a dse one;
// the renamed stream gives a metadata digest mismatch instead.
INSTANTIATE_TEST_SUITE_P(
    Matrix, SignedMsi,
    testing::Values(
        FileCase{"signed.msi", ""},
        FileCase{"signed-dse.msi", ""},
        FileCase{"timestamped-dse.msi", ""},
        FileCase{"expired-timestamped.msi", ""},
        FileCase{"unsigned.msi", "no signature"},
        FileCase{"tampered-payload-signed.msi", "image digest mismatch"},
        FileCase{"tampered-payload-signed-dse.msi", "image digest mismatch"},
        FileCase{"renamed-stream-dse.msi", "metadata digest mismatch"},
        FileCase{"appended.msi", "data after signature"},
        FileCase{"root-sibling.msi", "malformed file"},
        FileCase{"oversized-stream.msi", "malformed file"},
        FileCase{"other-publisher.msi", "wrong publisher"},
        FileCase{"lookalike-publisher.msi", "untrusted signer"},
        FileCase{"expired.msi", "signer certificate expired"},
        // A program is not a package, and a package not a program.
        FileCase{"signed64.exe", "malformed file"}),
    case_name);

TEST(SignedExeKinds, PackageIsNotAProgram) {
    EXPECT_EQ(verdict_for_file(Kind::Pe, "signed-dse.msi", test_publisher()), "malformed file");
}

// The same good files judged against other settings.
TEST(PublisherSettingTest, OnlyThePinnedNamesAndRootsCount) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; kFixtures is at
        // namespace scope.
        void (*change)(PublisherSetting&);
        const char* exe;
        const char* msi;
    };
    const Case cases[] = {
        {"name differs in case", [](PublisherSetting& p) { p.authenticode_publisher = "kivro test publisher"; },
         "wrong publisher", "wrong publisher"},
        {"name is a prefix", [](PublisherSetting& p) { p.authenticode_publisher = "Kivro Test"; }, "wrong publisher",
         "wrong publisher"},
        {"another root pinned",
         [](PublisherSetting& p) { p.code_signing_roots = {read_text(kFixtures + "/pki/lookalike-root.pem")}; },
         "untrusted signer", "untrusted signer"},
        {"the intermediate pinned instead of the root",
         [](PublisherSetting& p) { p.code_signing_roots = {read_text(kFixtures + "/pki/intermediate.pem")}; },
         "untrusted signer", "untrusted signer"},
        {"no roots", [](PublisherSetting& p) { p.code_signing_roots.clear(); }, "untrusted signer",
         "untrusted signer"},
        {"the timestamp root pinned for code",
         [](PublisherSetting& p) { p.code_signing_roots = p.timestamp_roots; }, "untrusted signer",
         "untrusted signer"},
        {"not configured", [](PublisherSetting& p) { p.configured = false; }, "no publisher configured",
         "no publisher configured"},
    };
    for (const auto& c : cases) {
        // Each row starts from the full setting, so one row's change cannot leak into the next.
        PublisherSetting p = test_publisher();
        c.change(p);
        // Both files are accepted under the unchanged setting in the tables above, so a refusal
        // here comes from the row's single change.
        EXPECT_EQ(verdict_for_file(Kind::Pe, "signed64.exe", p), c.exe) << c.what;
        EXPECT_EQ(verdict_for_file(Kind::Msi, "signed-dse.msi", p), c.msi) << c.what;
    }
}

TEST(PublisherSettingTest, TimestampNeedsAPinnedTimestampRoot) {
    PublisherSetting p = test_publisher();
    p.timestamp_roots = p.code_signing_roots;  // the code-signing root does not vouch for time
    EXPECT_EQ(verdict_for_file(Kind::Pe, "expired-timestamped.exe", p), "untrusted timestamp");
    EXPECT_EQ(verdict_for_file(Kind::Msi, "expired-timestamped.msi", p), "untrusted timestamp");
    // An empty list means that no timestamp is believed, not that the check is skipped:
    // timestamped.exe passes with the full setting and is refused here.
    p.timestamp_roots.clear();
    EXPECT_EQ(verdict_for_file(Kind::Pe, "timestamped.exe", p), "untrusted timestamp");
}

// Broken containers must be refused, never crash or pass.
TEST(MalformedInput, RefusedWithAReason) {
    struct Case {
        const char* what;
        // A std::string, not a C string, because the contents hold zero bytes and their length
        // must survive.
        std::string bytes;
    };
    // In the third case 2 + 58 = 60 bytes come first, so the last four land at offset 60, where a
    // DOS header keeps the position of the PE header. Read as little-endian they give 0x7fffffff,
    // far beyond the 64 bytes present.
    const Case cases[] = {
        {"empty", ""},
        {"just a DOS signature", "MZ"},
        {"DOS header pointing past the end", "MZ" + std::string(58, '\0') + std::string("\xff\xff\xff\x7f", 4)},
        {"compound file magic only", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(600, '\0')},
    };
    for (const auto& c : cases) {
        // An in-memory file needs no path or clean-up; its contents go when Fd closes the
        // descriptor.
        Fd fd(memfd_create("case", MFD_CLOEXEC));
        ASSERT_GE(fd.get(), 0);
        ASSERT_EQ(write(fd.get(), c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        // Both checks run on the same descriptor with no rewind after the write or between them.
        EXPECT_EQ(verdict(Kind::Pe, fd.get(), test_publisher()), "malformed file") << c.what;
        EXPECT_EQ(verdict(Kind::Msi, fd.get(), test_publisher()), "malformed file") << c.what;
    }
}

// The caller starts the very file it verified from the same descriptor, so
// the check must not move its offset.
TEST(FileAccess, DescriptorOffsetStaysPut) {
    for (const auto& [kind, file] : {std::pair{Kind::Pe, "signed64.exe"}, std::pair{Kind::Msi, "signed-dse.msi"}}) {
        Fd fd(open((kFixtures + "/" + file).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(fd.get(), 0);
        // An offset that is neither the start nor the end, so a check that rewinds to 0 shows up
        // as clearly as one that leaves the offset where its reading stopped.
        ASSERT_EQ(lseek(fd.get(), 7, SEEK_SET), 7);
        EXPECT_EQ(verdict(kind, fd.get(), test_publisher()), "") << file;
        // Seeking by 0 from the current position reports the offset without changing it.
        EXPECT_EQ(lseek(fd.get(), 0, SEEK_CUR), 7) << file;
    }
}

}  // namespace
}  // namespace kivro::signature
