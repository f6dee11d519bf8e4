// Path commands as a page calls them: the answers for the awkward paths, and
// the exact errors for bad arguments.
#include <gtest/gtest.h>

#include "call_router.h"
#include "webshell/core/path_commands.h"

namespace webshell {
namespace {

using testing::Answer;

// Runs the path commands through a router with JSON arguments and compares the whole JSON answer,
// for successes and errors alike. A Case row becomes one test: the fixture registers the commands
// on its own router, the shared test body puts "path." before the row's command and calls it, then
// compares the flag and the text exactly. Base directories come from a fake function rather than
// from the machine. One test at the end stands outside the fixture, because it registers the
// commands with no directory function at all.
struct Case {
    const char* cmd;
    const char* args;
    bool ok;
    const char* json;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.cmd << " " << c.args; }

// Home ends in a slash on purpose: the home row expects "/home/user", so the answer has to be
// normalized. A directory not listed here, such as download, gives nullopt and is reported as not
// available.
std::optional<std::string> fake_directories(BaseDirectory which) {
    if (which == BaseDirectory::home) return "/home/user/";
    if (which == BaseDirectory::config) return "/home/user/.config";
    if (which == BaseDirectory::cache) return "/home/user/.cache";
    if (which == BaseDirectory::temp) return "relative/tmp";  // must not be trusted
    return std::nullopt;
}

class PathCommandsTest : public ::testing::TestWithParam<Case> {
  protected:
    // The identifier becomes the last folder of the app directories: app_config is
    // "/home/user/.config" plus "/io.kivro.desktop.videoedit".
    PathCommandsTest() { register_path_commands(open.router, fake_directories, "io.kivro.desktop.videoedit"); }
    testing::OpenRouter open;
};

TEST_P(PathCommandsTest, Answers) {
    const Case& c = GetParam();
    const Answer answer = open.call(std::string("path.") + c.cmd, c.args);
    // A failed call carries its message as a JSON string, so the expected errors in the rows
    // include the quotes.
    EXPECT_EQ(answer.ok, c.ok) << c.cmd << " " << c.args << " -> " << answer.json;
    EXPECT_EQ(answer.json, c.json) << c.cmd << " " << c.args;
}

// Parent steps above the root are dropped, while those leading a relative path are kept: in
// "../a/../../b" the second ".." cancels "a", which leaves "../../b". A path with nothing left
// becomes ".", and "..." is an ordinary name.
INSTANTIATE_TEST_SUITE_P(Normalize, PathCommandsTest, ::testing::Values(
    Case{"normalize", R"({"path":"/a//b/./c/../d/"})", true, R"("/a/b/d")"},
    Case{"normalize", R"({"path":"/../../x"})", true, R"("/x")"},
    Case{"normalize", R"({"path":"../a/../../b"})", true, R"("../../b")"},
    Case{"normalize", R"({"path":"a/.."})", true, R"(".")"},
    Case{"normalize", R"({"path":""})", true, R"(".")"},
    Case{"normalize", R"({"path":"///"})", true, R"("/")"},
    Case{"normalize", R"({"path":"/a/.../b"})", true, R"("/a/.../b")"}));

// The suffix is not cut when it is the whole name, so ".txt" without ".txt" stays ".txt". An
// extension starts at the last dot of the last component, and a leading dot does not count:
// ".bashrc" has none, "name." has ".". A null ext is the same as no ext.
INSTANTIATE_TEST_SUITE_P(TakingApart, PathCommandsTest, ::testing::Values(
    Case{"basename", R"({"path":"/a/b/file.tar.gz"})", true, R"("file.tar.gz")"},
    Case{"basename", R"({"path":"/a/b/"})", true, R"("b")"},
    Case{"basename", R"({"path":"/"})", true, R"("")"},
    Case{"basename", R"({"path":"/a/file.txt","ext":".txt"})", true, R"("file")"},
    Case{"basename", R"({"path":"/a/.txt","ext":".txt"})", true, R"(".txt")"},
    Case{"basename", R"({"path":"/a/file.txt","ext":null})", true, R"("file.txt")"},
    Case{"dirname", R"({"path":"/a/b/c"})", true, R"("/a/b")"},
    Case{"dirname", R"({"path":"/a//b//"})", true, R"("/a")"},
    Case{"dirname", R"({"path":"/a"})", true, R"("/")"},
    Case{"dirname", R"({"path":"/"})", true, R"("/")"},
    Case{"dirname", R"({"path":"file"})", true, R"(".")"},
    Case{"extname", R"({"path":"/a/file.tar.gz"})", true, R"(".gz")"},
    Case{"extname", R"({"path":"/a/.bashrc"})", true, R"("")"},
    Case{"extname", R"({"path":"/a.b/file"})", true, R"("")"},
    Case{"extname", R"({"path":"name."})", true, R"(".")"},
    Case{"extname", R"({"path":".."})", true, R"("")"},
    Case{"is_absolute", R"({"path":"/x"})", true, "true"},
    Case{"is_absolute", R"({"path":"x/y"})", true, "false"},
    Case{"is_absolute", R"({"path":""})", true, "false"}));

// Join puts the parts together and then normalizes: "/a", "b/", "../c", "", "d" make /a/b/../c/d,
// which is /a/c/d. A later part with a leading slash does not start over, so "a" and "/b" give
// "a/b". Resolve ignores the base for an absolute path and needs an absolute base for a relative
// one.
INSTANTIATE_TEST_SUITE_P(JoinAndResolve, PathCommandsTest, ::testing::Values(
    Case{"join", R"({"paths":["/a","b/","../c","","d"]})", true, R"("/a/c/d")"},
    Case{"join", R"({"paths":["a","/b"]})", true, R"("a/b")"},
    Case{"join", R"({"paths":[]})", true, R"(".")"},
    Case{"resolve", R"({"path":"/x/../y"})", true, R"("/y")"},
    Case{"resolve", R"({"path":"/x","base":"/ignored"})", true, R"("/x")"},
    Case{"resolve", R"({"path":"../c","base":"/a/b"})", true, R"("/a/c")"},
    Case{"resolve", R"({"path":"c"})", false, R"("cannot resolve the relative path c without an absolute base")"},
    Case{"resolve", R"({"path":"c","base":"rel"})", false,
         R"("cannot resolve the relative path c without an absolute base")"}));

// A known name without a usable directory and an unknown name have different errors. The relative
// temp directory is answered like the missing download one, and names are matched by exact case,
// so "Home" is unknown.
INSTANTIATE_TEST_SUITE_P(Directories, PathCommandsTest, ::testing::Values(
    Case{"resolve_directory", R"({"directory":"home"})", true, R"("/home/user")"},
    Case{"resolve_directory", R"({"directory":"app_config"})", true, R"("/home/user/.config/io.kivro.desktop.videoedit")"},
    Case{"resolve_directory", R"({"directory":"app_cache","path":"thumbs/a.png"})", true,
         R"("/home/user/.cache/io.kivro.desktop.videoedit/thumbs/a.png")"},
    Case{"resolve_directory", R"({"directory":"home","path":"/etc/passwd"})", false, R"("path /etc/passwd is not relative")"},
    Case{"resolve_directory", R"({"directory":"download"})", false, R"("directory download is not available")"},
    Case{"resolve_directory", R"({"directory":"temp"})", false, R"("directory temp is not available")"},
    Case{"resolve_directory", R"({"directory":"../home"})", false, R"("unknown directory ../home")"},
    Case{"resolve_directory", R"({"directory":"Home"})", false, R"("unknown directory Home")"}));

// The message names the key, the full command and the type that was found. A wrong element of a
// list is reported under the list's own key, as the 1 in ["a",1] is under paths. Null is refused
// for the required directory, although it is accepted for the optional ext.
INSTANTIATE_TEST_SUITE_P(BadArguments, PathCommandsTest, ::testing::Values(
    Case{"normalize", "{}", false,
         R"("invalid args `path` for command `path.normalize`: command path.normalize missing required key path")"},
    Case{"basename", R"({"path":7})", false,
         R"("invalid args `path` for command `path.basename`: invalid type: integer `7`, expected a string")"},
    Case{"basename", R"({"path":"a","ext":false})", false,
         R"("invalid args `ext` for command `path.basename`: invalid type: boolean `false`, expected a string")"},
    Case{"join", R"({"paths":"a/b"})", false,
         R"("invalid args `paths` for command `path.join`: invalid type: string \"a/b\", expected a sequence of strings")"},
    Case{"join", R"({"paths":["a",1]})", false,
         R"("invalid args `paths` for command `path.join`: invalid type: integer `1`, expected a string")"},
    Case{"resolve", R"({"path":"a","base":{}})", false,
         R"("invalid args `base` for command `path.resolve`: invalid type: a map, expected a string")"},
    Case{"resolve_directory", R"({"directory":null})", false,
         R"("invalid args `directory` for command `path.resolve_directory`: invalid type: null, expected a string")"}));

TEST(PathCommandsWithoutResolver, EveryDirectoryIsUnavailable) {
    testing::OpenRouter open;
    // With a null function the lookup must end in the ordinary error, since calling an empty
    // std::function would throw.
    register_path_commands(open.router, nullptr, "io.kivro.desktop.videoedit");
    const Answer answer = open.call("path.resolve_directory", R"({"directory":"app_data"})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, R"("directory app_data is not available")");
}

}  // namespace
}  // namespace webshell
