#include "webshell/gtk/script_reply.h"

#include "webshell/gtk/gobject_ptr.h"

namespace webshell::gtk {

namespace {

// A value for the reply needs a script context. One context serves every
// reply: the value is a plain string that is copied across. A context per
// reply would create and destroy a script engine each time, and after some
// thousand replies the engine's shared string table ends up with a dangling
// entry and the process crashes. It lives as long as the process, so no
// engine is torn down during exit either.
JSCContext* reply_context() {
    static JSCContext* const context = jsc_context_new();
    return context;
}

}  // namespace

void ScriptReplyResponder::respond(bool ok, std::string json) {
    json.insert(json.begin(), ok ? '1' : '0');
    auto value = adopt(jsc_value_new_string(reply_context(), json.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
}

}  // namespace webshell::gtk
