// The ar layout rules on hand-made archives: the cases the real tools never
// produce but an attacker can.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "update/signature/deb_layout.h"

namespace kivro::signature {
namespace {

struct Member {
    std::string name;
    std::string body;
};

std::string header(const std::string& name, size_t size, const std::string& fmag = "`\n") {
    char h[61];
    std::snprintf(h, sizeof h, "%-16s%-12s%-6s%-6s%-8s%-10zu", name.c_str(), "0", "0", "0", "100644", size);
    return std::string(h, 58) + fmag;
}

std::string ar(const std::vector<Member>& members) {
    std::string out = "!<arch>\n";
    for (const auto& m : members) {
        out += header(m.name, m.body.size()) + m.body;
        if (m.body.size() % 2) out += '\n';
    }
    return out;
}

std::vector<Member> good() {
    return {{"debian-binary", "2.0\n"}, {"control.tar.xz", "CTRL"}, {"data.tar.zst", "DATA!"}, {"_gpgorigin", "SIG"}};
}

TEST(DebLayout, AcceptsTheStrictLayoutAndLocatesMembers) {
    for (auto names : std::vector<std::vector<std::string>>{
             {"debian-binary", "control.tar.xz", "data.tar.zst", "_gpgorigin"},
             {"debian-binary/", "control.tar/", "data.tar.gz/", "_gpgorigin/"},  // the GNU form
         }) {
        auto members = good();
        for (size_t i = 0; i < names.size(); ++i) members[i].name = names[i];
        members.push_back({"_gpgmaint", "other signature"});
        const std::string file = ar(members);
        auto l = parse_deb_layout(MemorySource(file));
        ASSERT_TRUE(l.ok()) << l.error();
        EXPECT_EQ(file.substr(l.value().control.offset, l.value().control.size), "CTRL");
        EXPECT_EQ(file.substr(l.value().data.offset, l.value().data.size), "DATA!");
        EXPECT_EQ(file.substr(l.value().origin_signature.offset, l.value().origin_signature.size), "SIG");
    }
}

TEST(DebLayout, RefusesAnyOtherLayout) {
    auto with = [](auto change) {
        auto m = good();
        change(m);
        return ar(m);
    };
    const std::string signed_file = ar(good());
    const std::pair<std::string, const char*> cases[] = {
        {"", "not a debian package"},
        {"!<arch>", "not a debian package"},
        {"!<thin>\n", "not a debian package"},
        {with([](auto& m) { std::swap(m[0], m[1]); }), "unexpected package layout"},
        {with([](auto& m) { std::swap(m[1], m[2]); }), "unexpected package layout"},
        {with([](auto& m) { m.insert(m.begin() + 3, {"extra", "x"}); }), "unexpected package member"},
        {with([](auto& m) { m.insert(m.begin() + 1, {"_gpgorigin", "x"}); }), "unexpected package layout"},
        {with([](auto& m) { m[1].name = "control.tar.lz4"; }), "unexpected package layout"},
        {with([](auto& m) { m[2].name = "data.tarx"; }), "unexpected package layout"},
        {with([](auto& m) { m[0].body = "3.0\n"; }), "unsupported package format version"},
        {with([](auto& m) { m.pop_back(); }), "no signature"},
        {with([](auto& m) { m.back().name = "_gpgmaint"; }), "no signature"},
        {with([](auto& m) { m.push_back({"_gpgorigin", "again"}); }), "duplicate package member"},
        {with([](auto& m) { m.back().body.clear(); }), "malformed signature"},
        {with([](auto& m) { m.back().body.assign(kMaxOriginSignatureSize + 1, 'S'); }), "malformed signature"},
        {with([](auto& m) { m[3].name = "//"; }), "malformed package member header"},
        {with([](auto& m) { m[3].name = "_gpg origin"; }), "malformed package member header"},
        {signed_file + "trailing data", "truncated package"},
        {signed_file.substr(0, signed_file.size() - 1), "truncated package"},
        // A size field that is not plain decimal.
        {"!<arch>\n" + header("debian-binary", 4).replace(48, 3, "0x4") + "2.0\n", "malformed package member header"},
        {"!<arch>\n" + header("debian-binary", 4).replace(48, 2, "-4") + "2.0\n", "malformed package member header"},
        {"!<arch>\n" + header("debian-binary", 4, "``") + "2.0\n", "malformed package member header"},
        {"!<arch>\n" + header("debian-binary", 4).replace(48, 10, "9999999999") + "2.0\n", "truncated package"},
        // Odd members are padded with a newline and nothing else.
        {with([](auto& m) { m[2].body = "DAT"; }).replace(8 + 3 * 60 + 4 + 4 + 3, 1, "X"),
         "malformed package member padding"},
    };
    for (const auto& [file, reason] : cases) {
        auto l = parse_deb_layout(MemorySource(file));
        ASSERT_FALSE(l.ok()) << reason;
        EXPECT_EQ(l.error(), reason) << testing::PrintToString(file.substr(0, 120));
    }
}

}  // namespace
}  // namespace kivro::signature
