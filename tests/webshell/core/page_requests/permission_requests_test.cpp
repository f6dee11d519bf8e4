// The pages' permission requests through the shell over the fake backend:
// prompts one at a time in the order asked, answers remembered for their
// exact origin only, and requests withdrawn when their document or window
// goes.
#include <gtest/gtest.h>

#include "request_fixture.h"

namespace webshell {
namespace {

using enum PermissionKind;
using testing::RequestTest;

using PermissionRequestsTest = RequestTest;

TEST_F(PermissionRequestsTest, PromptsComeOneAtATimeInTheOrderAsked) {
    auto& main = window(0);
    auto first = ask(main, {microphone});
    auto second = ask(main, {camera});
    auto third = ask(main, {geolocation});
    // The second window asks on its own, beside the first.
    auto elsewhere = ask(window(1), {clipboard_read});

    ASSERT_EQ(main.prompts.size(), 1u);
    EXPECT_EQ(main.prompt_up()->text.question, "https://panel.kivro.io wants to use your microphone.");
    // Enter keeps the page from the device.
    EXPECT_EQ(main.prompt_up()->default_answer, PromptAnswer::deny);
    ASSERT_NE(window(1).prompt_up(), nullptr);

    main.prompt_up()->answer(PromptAnswer::allow);
    EXPECT_EQ(first->answer, true);
    EXPECT_FALSE(second->answer.has_value());
    ASSERT_EQ(main.prompts.size(), 2u);
    EXPECT_EQ(main.prompt_up()->text.question, "https://panel.kivro.io wants to use your camera.");

    main.prompt_up()->answer(PromptAnswer::deny);
    EXPECT_EQ(second->answer, false);
    main.prompt_up()->answer(PromptAnswer::dismissed);
    EXPECT_EQ(third->answer, false);
    EXPECT_EQ(main.prompt_up(), nullptr);
    EXPECT_FALSE(elsewhere->answer.has_value());

    EXPECT_EQ(remembered(testing::kPanel, "microphone"), "allow");
    EXPECT_EQ(remembered(testing::kPanel, "camera"), "deny");
    // Closed unanswered: nothing kept, and the next request asks again.
    EXPECT_EQ(remembered(testing::kPanel, "geolocation"), std::nullopt);
    ask(main, {geolocation});
    EXPECT_NE(main.prompt_up(), nullptr);
    for (const auto& log : {first, second, third}) EXPECT_EQ(log->answers, 1);
}

TEST_F(PermissionRequestsTest, AQuestionAskedAThousandTimesIsPromptedOnce) {
    auto& main = window(0);
    std::vector<std::shared_ptr<testing::RequestLog>> asked;
    for (int i = 0; i < 1000; ++i) asked.push_back(ask(main, {microphone}));
    auto other = ask(main, {camera});
    ASSERT_EQ(main.prompts.size(), 1u);
    main.prompt_up()->answer(PromptAnswer::dismissed);
    for (const auto& log : asked) EXPECT_EQ(log->answer, false);
    // The next question is the next prompt; nothing was kept.
    ASSERT_EQ(main.prompts.size(), 2u);
    EXPECT_EQ(main.prompt_up()->text.question, "https://panel.kivro.io wants to use your camera.");
    EXPECT_FALSE(other->answer.has_value());
    EXPECT_EQ(remembered(testing::kPanel, "microphone"), std::nullopt);
}

TEST_F(PermissionRequestsTest, AnAnswerHoldsForItsOwnOriginOnly) {
    auto& main = window(0);
    ask(main, {microphone});
    main.prompt_up()->answer(PromptAnswer::allow);

    // The same origin again: answered without a prompt.
    auto again = ask(main, {microphone});
    EXPECT_EQ(again->answer, true);
    EXPECT_EQ(main.prompt_up(), nullptr);
    // A request waiting behind a prompt is answered by it when it is
    // the same question.
    ask(main, {camera});
    auto waiting = ask(main, {camera});
    main.prompt_up()->answer(PromptAnswer::deny);
    EXPECT_EQ(waiting->answer, false);
    EXPECT_EQ(main.prompts.size(), 2u);

    // A subdomain is asked on its own; another scheme or port is not covered.
    auto subdomain = ask(main, {microphone}, "https://eu.panel.kivro.io");
    EXPECT_FALSE(subdomain->answer.has_value());
    ASSERT_NE(main.prompt_up(), nullptr);
    EXPECT_EQ(main.prompt_up()->text.question, "https://eu.panel.kivro.io wants to use your microphone.");
    main.prompt_up()->answer(PromptAnswer::deny);
    EXPECT_EQ(subdomain->answer, false);
    EXPECT_EQ(remembered(testing::kPanel, "microphone"), "allow");
    for (const char* origin : {"http://panel.kivro.io", "https://panel.kivro.io:8443", "https://kivro.io"}) {
        auto outside = ask(main, {microphone}, origin);
        EXPECT_EQ(outside->answer, false) << origin;
    }
    EXPECT_EQ(main.prompt_up(), nullptr);
}

TEST_F(PermissionRequestsTest, RequestsAreWithdrawnWhenTheirDocumentOrWindowGoes) {
    auto& main = window(0);
    auto asked = ask(main, {microphone});
    auto behind = ask(main, {camera});
    ASSERT_NE(main.prompt_up(), nullptr);

    platform.events->on_new_document(main);
    EXPECT_EQ(main.prompt_up(), nullptr);
    EXPECT_EQ(asked->answer, false);
    EXPECT_EQ(behind->answer, false);
    EXPECT_EQ(remembered(testing::kPanel, "microphone"), std::nullopt);

    // The new document asks afresh.
    auto fresh = ask(main, {microphone});
    ASSERT_NE(main.prompt_up(), nullptr);
    main.prompt_up()->answer(PromptAnswer::allow);
    EXPECT_EQ(fresh->answer, true);

    auto& second = window(1);
    auto closing = ask(second, {camera});
    ASSERT_NE(second.prompt_up(), nullptr);
    platform.events->on_destroyed(second);
    EXPECT_EQ(closing->answer, false);
    EXPECT_EQ(remembered(testing::kPanel, "camera"), std::nullopt);
    for (const auto& log : {asked, behind, fresh, closing}) EXPECT_EQ(log->answers, 1);
}

TEST_F(PermissionRequestsTest, AWindowWithoutPromptsDeniesWhatItWouldAsk) {
    auto& main = window(0);
    main.shows_prompts = false;
    EXPECT_EQ(ask(main, {microphone})->answer, false);
    EXPECT_EQ(ask(main, {camera})->answer, false);
    EXPECT_EQ(remembered(testing::kPanel, "microphone"), std::nullopt);
}

TEST_F(PermissionRequestsTest, QueriesReadThePolicyAndNotificationsNeedAService) {
    auto& main = window(0);
    struct Case {
        std::string origin;
        std::string name;
        PermissionState expected;
    };
    const std::vector<Case> cases{
        {std::string(testing::kPanel), "microphone", PermissionState::prompt},
        {std::string(testing::kPanel), "notifications", PermissionState::granted},
        {std::string(testing::kPanel), "screen-wake-lock", PermissionState::granted},
        {std::string(testing::kPanel), "no-such-kind", PermissionState::denied},
        {"https://other.example", "screen-wake-lock", PermissionState::denied},
        {"https://other.example", "microphone", PermissionState::denied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform.events->on_permission_query(main, c.origin, c.name), c.expected) << c.origin << " " << c.name;
    }

    EXPECT_EQ(ask(main, {notifications})->answer, true);
    platform.notifications.service.available = false;
    EXPECT_EQ(ask(main, {notifications})->answer, false);
    EXPECT_EQ(main.prompt_up(), nullptr);
}

}  // namespace
}  // namespace webshell
