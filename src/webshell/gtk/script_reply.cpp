#include "webshell/gtk/script_reply.h"

#include "webshell/gtk/gobject_ptr.h"

namespace webshell::gtk {

void ScriptReplyResponder::respond(bool ok, std::string json) {
    json.insert(json.begin(), ok ? '1' : '0');
    // A value for the reply needs a script context; a fresh one serves, since
    // the value is a plain string that is copied across.
    auto context = adopt(jsc_context_new());
    auto value = adopt(jsc_value_new_string(context.get(), json.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
}

}  // namespace webshell::gtk
