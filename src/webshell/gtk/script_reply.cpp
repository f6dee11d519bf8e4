#include "webshell/gtk/script_reply.h"


namespace webshell::gtk {

void ScriptReplyResponder::respond(bool ok, std::string json) {
    json.insert(json.begin(), ok ? '1' : '0');
    auto value = adopt(jsc_value_new_string(context_.get(), json.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
}

}  // namespace webshell::gtk
