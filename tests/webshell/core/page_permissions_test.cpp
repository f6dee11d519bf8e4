// The pages' permission requests: who is asked, what is remembered, what a
// query reads, and the prompt's words.
#include <gtest/gtest.h>

#include <vector>

#include "webshell/core/page_permissions.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/core/state/remembered_state.h"

namespace webshell {
namespace {

// Permission decisions are checked against a policy built over in-memory state text, so each test
// picks what was remembered beforehand. A request passes through the coverage rule, the kinds that
// need no prompt and the stored answers, and ends as allow, deny or ask; a query reads the same
// sources as granted, denied or prompt. The remaining tests cover the mapping from query names to
// kinds and the wording and direction of the prompt.
constexpr std::string_view kPanel = "https://panel.kivro.io";
constexpr std::string_view kOther = "https://other.example";

// Stands in for the state file: no value means nothing was ever stored, which differs from empty
// text, and replace swaps the whole text and always succeeds.
class TextStorage final : public StateStorage {
  public:
    explicit TextStorage(std::optional<std::string> text) : text_(std::move(text)) {}
    std::optional<std::string> read() override { return text_; }
    Result<void> replace(std::string_view text) override {
        text_ = std::string(text);
        return {};
    }
    std::optional<std::string> text_;
};

// The panel's origin in the main window is covered; nothing else is.
PermissionPolicy make_policy(std::optional<std::string> stored) {
    PagePermissions rules;
    rules.covered = [](std::string_view origin, std::string_view window) {
        // Both must match: the panel's origin in a child window is as uncovered as a foreign site.
        return origin == kPanel && window == "main";
    };
    // These kinds skip the question only where the origin is covered; the table below expects
    // notifications to be denied to another site.
    rules.without_prompt = {PermissionKind::notifications, PermissionKind::persistent_storage};
    return PermissionPolicy(std::move(rules), std::make_shared<RememberedState>(
                                                  std::make_unique<TextStorage>(std::move(stored))));
}

// Builds a complete state text: a header, one key=answer line per pair, and a trailer with the
// count, so a single answer ends in "end 1". Keys always use the panel's origin, so rows with
// another origin or window show that a stored allow does not carry over.
std::string stored(std::initializer_list<std::pair<std::string_view, std::string_view>> answers) {
    std::string text = "webshell-state 1\n";
    for (const auto& [kind, answer] : answers) {
        text += state_key::permission(kPanel, kind) + "=" + std::string(answer) + "\n";
    }
    return text + "end " + std::to_string(answers.size()) + "\n";
}

using enum PermissionKind;
using enum PermissionVerdict;

TEST(PermissionPolicy, DecidesEachRequestFromCoverageRulesAndAnswers) {
    struct Case {
        const char* what;
        std::optional<std::string> state;
        std::string_view origin;
        std::string_view window;
        bool main_frame;
        std::vector<PermissionKind> kinds;
        PermissionVerdict expected;
    };
    // With several kinds in one request the strictest result wins: an allowed microphone with an
    // unanswered camera asks, and with a denied camera is denied. Device names are never asked
    // about; they follow the capture answer, denied before one exists and allowed once the
    // microphone is. The torn text lacks its "end" line, so its allow counts for nothing. An empty
    // list of kinds is denied.
    const std::vector<Case> cases{
        {"nothing remembered: ask", std::nullopt, kPanel, "main", true, {microphone}, ask},
        {"remembered allow", stored({{"microphone", "allow"}}), kPanel, "main", true, {microphone}, allow},
        {"remembered deny", stored({{"microphone", "deny"}}), kPanel, "main", true, {microphone}, deny},
        {"an answer that is not ours: ask", stored({{"microphone", "yes"}}), kPanel, "main", true, {microphone}, ask},
        {"a torn file: ask, never grant", std::string("webshell-state 1\npermission microphone https://panel.kivro.io=allow\n"),
         kPanel, "main", true, {microphone}, ask},
        {"another site", stored({{"microphone", "allow"}}), kOther, "main", true, {microphone}, deny},
        {"another window of the panel", stored({{"microphone", "allow"}}), kPanel, "child-1", true, {microphone}, deny},
        {"a frame of the page", stored({{"microphone", "allow"}}), kPanel, "main", false, {microphone}, deny},
        {"notifications unasked", std::nullopt, kPanel, "main", true, {notifications}, allow},
        {"notifications not for another site", std::nullopt, kOther, "main", true, {notifications}, deny},
        {"camera and microphone, one still open", stored({{"microphone", "allow"}}), kPanel, "main", true,
         {microphone, camera}, ask},
        {"camera and microphone, one denied", stored({{"microphone", "allow"}, {"camera", "deny"}}), kPanel, "main",
         true, {microphone, camera}, deny},
        {"device names before any capture answer", std::nullopt, kPanel, "main", true, {device_list}, deny},
        {"device names once the microphone is allowed", stored({{"microphone", "allow"}}), kPanel, "main", true,
         {device_list}, allow},
        {"a frame's cookies", std::nullopt, kPanel, "main", true, {storage_access}, deny},
        {"a kind the backend does not know", std::nullopt, kPanel, "main", true, {other}, deny},
        {"no kind at all", std::nullopt, kPanel, "main", true, {}, deny},
    };
    for (const auto& c : cases) {
        // A fresh policy for each row keeps one row's stored answers out of the next.
        const auto policy = make_policy(c.state);
        EXPECT_EQ(policy.decide({c.origin, c.window, c.main_frame, c.kinds}), c.expected) << c.what;
    }
}

TEST(PermissionPolicy, RemembersAnswersPerOriginAndKindAndQueriesReadThem) {
    auto policy = make_policy(std::nullopt);
    const std::vector<PermissionKind> both{microphone, camera};
    EXPECT_EQ(policy.state(kPanel, "main", microphone), PermissionState::prompt);
    // One answer to a joint prompt is kept for each kind separately, which is why the camera alone
    // reads granted below.
    ASSERT_TRUE(policy.remember(kPanel, both, true));
    EXPECT_EQ(policy.decide({kPanel, "main", true, both}), allow);
    EXPECT_EQ(policy.state(kPanel, "main", camera), PermissionState::granted);
    const std::vector<PermissionKind> location{geolocation};
    ASSERT_TRUE(policy.remember(kPanel, location, false));
    EXPECT_EQ(policy.state(kPanel, "main", geolocation), PermissionState::denied);
    // Granted though nothing was remembered for it: queries honour the kinds that need no prompt
    // too.
    EXPECT_EQ(policy.state(kPanel, "main", notifications), PermissionState::granted);
    // The same origin elsewhere, and other origins, read denied.
    EXPECT_EQ(policy.state(kPanel, "child-1", microphone), PermissionState::denied);
    EXPECT_EQ(policy.state(kOther, "main", microphone), PermissionState::denied);
}

TEST(PermissionKinds, QueryNamesMapToTheKindsTheUserIsAskedAbout) {
    EXPECT_EQ(permission_kind_from_query("microphone"), microphone);
    EXPECT_EQ(permission_kind_from_query("clipboard-read"), clipboard_read);
    EXPECT_EQ(permission_kind_from_query("persistent-storage"), persistent_storage);
    // A kind for storage access exists and requests can carry it, but its query name maps to none,
    // just like a name that is unknown.
    EXPECT_EQ(permission_kind_from_query("storage-access"), std::nullopt);
    EXPECT_EQ(permission_kind_from_query("midi"), std::nullopt);
}

TEST(PermissionPromptText, NamesTheOriginAndKindsInTheUsersLanguage) {
    const std::vector<PermissionKind> both{microphone, camera};
    const auto english = permission_prompt_text(user_language("en_US.UTF-8"), kPanel, both);
    // Each kind brings its own verb phrase, and the phrases are joined with "and", hence the
    // repeated "use your".
    EXPECT_EQ(english.question, "https://panel.kivro.io wants to use your microphone and use your camera.");
    EXPECT_FALSE(english.right_to_left);
    // The "C" locale names no language and gets the English text.
    EXPECT_EQ(permission_prompt_text(user_language("C"), kPanel, both).question, english.question);
    for (const char* language : {"fa", "fa_IR", "fa_IR.UTF-8"}) {
        const auto persian = permission_prompt_text(user_language(language), kPanel, both);
        EXPECT_TRUE(persian.right_to_left) << language;
        // The sentence opens with a right-to-left mark, and U+2066 and U+2069 isolate the origin
        // as left-to-right text, so the address keeps its reading order inside the Persian
        // sentence.
        EXPECT_EQ(persian.question,
                  "\u200f\u2066https://panel.kivro.io\u2069 اجازهٔ استفاده از میکروفون و استفاده از دوربین می‌خواهد.")
            << language;
    }
    EXPECT_FALSE(permission_prompt_text(user_language("fr_FR"), kPanel, both).right_to_left);
}

}  // namespace
}  // namespace webshell
