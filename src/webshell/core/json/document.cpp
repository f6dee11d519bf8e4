// Reading a parsed document: member lookup and iteration over the node list.
#include "webshell/core/json/document.h"

namespace webshell::json {

// A linear scan over unescaped names; for {"a":1,"a":2} the key "a" gives 1.
std::optional<Value> Value::find(std::string_view key) const {
    if (!is_object()) return std::nullopt;
    for (const Member member : members()) {
        if (member.key() == key) return member.value();
    }
    return std::nullopt;
}

Value::Range<Value::ElementIterator> Value::elements() const {
    // Two equal iterators make a loop run zero times.
    if (!is_array()) return {ElementIterator(nodes_, index_), ElementIterator(nodes_, index_)};
    // Children start right after the container's own node: in [1,2] the array is node 0, the
    // elements are 1 and 2, and end is 3.
    return {ElementIterator(nodes_, index_ + 1), ElementIterator(nodes_, node().end)};
}

Value::Range<Value::MemberIterator> Value::members() const {
    if (!is_object()) return {MemberIterator(nodes_, index_), MemberIterator(nodes_, index_)};
    return {MemberIterator(nodes_, index_ + 1), MemberIterator(nodes_, node().end)};
}

}  // namespace webshell::json
