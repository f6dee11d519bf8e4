/*
 * Answers the held message with a new one whose name carries the outcome and whose byte-string
 * parameters take over the JSON text.
 */
#include "webshell/gtk/transport/message_reply.h"

#include "webshell/gtk/transport/byte_variant.h"
#include "webshell/gtk/transport/transport_protocol.h"

namespace webshell::gtk {

void MessageReplyResponder::respond(bool ok, std::string json) {
    webkit_user_message_send_reply(
        message_.get(),
        webkit_user_message_new(ok ? transport::kResolved : transport::kRejected, byte_variant(std::move(json))));
}

}  // namespace webshell::gtk
