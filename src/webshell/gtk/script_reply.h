// Answers one page call through the reply object of its script message.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/core/invoke.h"
#include "webshell/gtk/gobject_ptr.h"

namespace webshell::gtk {

class ScriptReplyResponder final : public Responder {
  public:
    // `context` is the script context the call's message came in; the
    // answer's value is made there. (A fresh context per reply crashes the
    // engine under a burst of calls, and a context of our own would cost a
    // script engine's memory for nothing.)
    ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
    ~ScriptReplyResponder() override { webkit_script_message_reply_unref(reply_); }
    ScriptReplyResponder(const ScriptReplyResponder&) = delete;
    ScriptReplyResponder& operator=(const ScriptReplyResponder&) = delete;

    // The relay reads the first character: "1" resolves, "0" rejects; the
    // rest is the JSON value.
    void respond(bool ok, std::string json) override;

  private:
    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
};

}  // namespace webshell::gtk
