// Packaged files are expanded when first served and kept; paths that name
// none get the index.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "webshell/brotli/brotli_decoder.h"
#include "webshell/core/json_text.h"
#include "webshell/core/packaged_content.h"

#include <atomic>
#include <thread>
#include <vector>

namespace webshell {
namespace {

// Brotli streams are built at run time, given to PackagedContent with their expanded sizes, and
// read back through serve, so a result can be compared with the text that went in. The tests cover
// the fallback to the index, one expansion per file shared by copies and threads, and errors for
// streams that do not match their entry. A last test checks JSON quoting on its own.
std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    // Capacity going in, bytes written coming out; without the trim below, the unused tail of the
    // buffer would follow the stream.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

TEST(PackagedContent, AnyPathThatNamesNoFileGetsTheIndex) {
    const std::string index = "<!doctype html>\n<html><body></body></html>\n";
    const auto index_br = compress(index);
    const auto other_br = compress("body{}");
    // Each entry pairs the compressed bytes with the expanded size: "body{}" is 6 bytes.
    PackagedContent content({{"/index.html", "text/html", index_br, index.size()},
                             {"/style.css", "text/css", other_br, 6}},
                            brotli_decode);

    for (const char* path : {"/", "", "/index.html", "/nothing", "/a/b/c.js", "/index.html?x=1", "/..%2f", "/#frag"}) {
        auto served = content.serve(path);
        ASSERT_TRUE(served.ok()) << path;
        const auto& body = *served.value().body;
        EXPECT_EQ(std::string(body.begin(), body.end()), index) << path;
        EXPECT_EQ(served.value().content_type, "text/html");
    }
    // Without this check, a server that answered every path with the index would pass.
    EXPECT_EQ(content.serve("/style.css").value().content_type, "text/css");
}

// A reload or the failure page at each failed load serves the same file
// again: it is expanded once, whatever the path, the copy or the thread asked.
TEST(PackagedContent, EachFileIsExpandedOnceAndKept) {
    const std::string index = "<p>index</p>";
    const auto index_br = compress(index);
    const auto other_br = compress("body{}");
    // Atomic because the decoder may run on any of the server threads.
    std::atomic<int> decodes = 0;
    PackagedContent content({{"/index.html", "text/html", index_br, index.size()},
                             {"/style.css", "text/css", other_br, 6}},
                            [&](std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
                                ++decodes;
                                return brotli_decode(in, out);
                            });
    // Copied before anything is served, so a match below means the copy shares later expansions,
    // not just results that already existed.
    const PackagedContent copy = content;
    std::vector<std::thread> servers;
    for (int i = 0; i < 4; ++i) {
        servers.emplace_back([&] {
            for (const char* path : {"/", "/index.html", "/route", "/style.css"}) EXPECT_TRUE(content.serve(path).ok());
        });
    }
    for (auto& server : servers) server.join();
    EXPECT_EQ(content.serve("/").value().body, copy.serve("/elsewhere").value().body);  // the very same bytes
    // Sixteen requests from the threads and two more above come to one decode per file.
    EXPECT_EQ(decodes, 2);
}

TEST(PackagedContent, CorruptBytesAreAnErrorNotAPage) {
    const std::vector<std::uint8_t> junk{1, 2, 3};
    const std::string text = "<p>packaged</p>";
    const auto good = compress(text);
    struct Case {
        const char* what;
        std::span<const std::uint8_t> bytes;
        std::size_t size;
        BrotliDecoder decode;
    };
    // The text is 15 bytes, so the middle rows claim 16 and 14 for a stream that is itself valid:
    // a wrong size fails in either direction.
    const Case cases[] = {
        {"not a stream", junk, 40, brotli_decode},
        {"stream shorter than the stored size", good, text.size() + 1, brotli_decode},
        {"stream longer than the stored size", good, text.size() - 1, brotli_decode},
        {"no decoder", good, text.size(), nullptr},
    };
    for (const auto& c : cases) {
        PackagedContent content({{"/index.html", "text/html", c.bytes, c.size}}, c.decode);
        auto served = content.serve("/");
        ASSERT_FALSE(served.ok()) << c.what;
        // The request was for "/", yet the error has to name the packaged file that failed.
        EXPECT_NE(served.error().find("/index.html"), std::string::npos) << served.error();
    }
}

TEST(JsonText, QuoteEscapesAndRepairsUtf8) {
    EXPECT_EQ(json::quote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    // A lone 0xFF is not valid UTF-8 and becomes U+FFFD, the bytes EF BF BD; the valid two- and
    // three-byte characters in the next check pass through unescaped.
    EXPECT_EQ(json::quote("/tmp/kivro-update/\xFF.exe"), "\"/tmp/kivro-update/\xEF\xBF\xBD.exe\"");
    EXPECT_EQ(json::quote("\xD8\xAA\xE2\x80\x8C"), "\"\xD8\xAA\xE2\x80\x8C\"");
}

}  // namespace
}  // namespace webshell
