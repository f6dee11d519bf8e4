#include "webshell/core/browsing/child_window.h"

#include <utility>

#include "webshell/core/engine_policy.h"

namespace webshell {

ChildWindowPlan child_window_plan(std::string label, bool opener_developer_tools) {
    ChildWindowPlan plan;
    plan.label = std::move(label);
    plan.developer_tools = opener_developer_tools;
    plan.autoplay_with_sound = kEnginePolicy.child_autoplay_with_sound;
    return plan;
}

Extent child_window_size(Extent asked) {
    if (asked.width > 0 && asked.height > 0) return asked;
    return kChildWindowSize;
}

}  // namespace webshell
