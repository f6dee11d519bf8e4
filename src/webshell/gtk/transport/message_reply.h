// Answers one page call through the reply of its message from the web
// extension.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/invoke.h"
#include "handles/glib_handles.h"

namespace webshell::gtk {

class MessageReplyResponder final : public Responder {
  public:
    explicit MessageReplyResponder(WebKitUserMessage* message) : message_(retain(message)) {}

    // The reply's name says "resolve" or "reject"; its parameters are the
    // JSON value's text.
    void respond(bool ok, std::string json) override;

  private:
    GObjectPtr<WebKitUserMessage> message_;
};

}  // namespace webshell::gtk
