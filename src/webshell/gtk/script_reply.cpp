#include "webshell/gtk/script_reply.h"

#include "webshell/gtk/gobject_ptr.h"

namespace webshell::gtk {
namespace {

// A reply value needs a script context; the string is copied across, so any
// context serves. One context lives for the whole process: making and
// dropping a context for every reply creates and tears down a script engine
// each time, and under a burst of calls that teardown crashed the shell.
JSCContext* reply_context() {
    static const GObjectPtr<JSCContext> context = adopt(jsc_context_new());
    return context.get();
}

}  // namespace

void ScriptReplyResponder::respond(bool ok, std::string json) {
    json.insert(json.begin(), ok ? '1' : '0');
    auto value = adopt(jsc_value_new_string(reply_context(), json.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
}

}  // namespace webshell::gtk
