/*
 * Wraps each download the web context starts in an adapter that turns WebKit signals into
 * EngineDownloadEvents calls and the core's requests into WebKit calls. The adapter connects its
 * handlers on construction and passes events on once report_to() has named a receiver. When the
 * engine asks for a destination it is left waiting until set_destination() or cancel() is called.
 * The chosen path is also remembered, so that the engine's scratch file can be removed after a
 * cancel or a failure.
 */
#include "webshell/gtk/downloads/downloads.h"

#include <glib/gstdio.h>

#include <memory>
#include <string>

#include "handles/glib_handles.h"
#include "webshell/gtk/window/web_window.h"

namespace webshell::gtk {
namespace {

// The engine's own scratch file beside the destination it was given.
constexpr const char* kEngineScratchSuffix = ".wkdownload";

class EngineDownloadOfView final : public EngineDownload {
  public:
    // The handlers are given `this`, so the object must stay at one address for as long as the
    // connections last.
    explicit EngineDownloadOfView(WebKitDownload* download)
        : download_(retain(download)),
          decide_(download, "decide-destination", G_CALLBACK(on_decide), this),
          received_(download, "received-data", G_CALLBACK(on_received), this),
          failed_(download, "failed", G_CALLBACK(on_failed), this),
          finished_(download, "finished", G_CALLBACK(on_finished), this) {}

    void report_to(EngineDownloadEvents& events) override { events_ = &events; }
    void set_destination(const std::string& path) override {
        // Kept for remove_scratch(), which derives the scratch file's name from it.
        destination_ = path;
        // The destination is the file reserved for it, which it replaces.
        webkit_download_set_allow_overwrite(download_.get(), TRUE);
        webkit_download_set_destination(download_.get(), path.c_str());
    }
    // Removes the scratch file here too, so the cleanup does not depend on a "failed" signal
    // arriving; a second unlink of a missing file does no harm.
    void cancel() override {
        webkit_download_cancel(download_.get());
        remove_scratch();
    }
    std::string url() const override {
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download_.get()));
        return uri != nullptr ? uri : "";
    }
    // A request that is not HTTP has no headers; that and a missing Referer both give an empty
    // string.
    std::string referrer() const override {
        SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_download_get_request(download_.get()));
        const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
        return referrer != nullptr ? referrer : "";
    }
    std::uint64_t received() const override { return webkit_download_get_received_data_length(download_.get()); }
    // A length of 0 stands for unknown, whether no response has come yet or the server named no
    // length, so callers never get a zero total to divide by.
    std::optional<std::uint64_t> expected() const override {
        WebKitURIResponse* response = webkit_download_get_response(download_.get());
        const guint64 length = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
        return length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt;
    }

  private:
    static gboolean on_decide(WebKitDownload*, gchar* suggested, gpointer self_ptr) {
        auto* self = static_cast<EngineDownloadOfView*>(self_ptr);
        // Answered later; the engine waits for the destination.
        if (self->events_ != nullptr) self->events_->on_destination_asked(suggested != nullptr ? suggested : "");
        // TRUE marks the signal as handled; otherwise WebKit would go on to choose a destination
        // itself.
        return TRUE;
    }
    static void on_received(WebKitDownload*, guint64, gpointer self_ptr) {
        auto* self = static_cast<EngineDownloadOfView*>(self_ptr);
        if (self->events_ != nullptr) self->events_->on_received();
    }
    // The scratch file goes first and the event last, so nothing here touches the object after the
    // receiver has run.
    static void on_failed(WebKitDownload*, GError* failure, gpointer self_ptr) {
        auto* self = static_cast<EngineDownloadOfView*>(self_ptr);
        self->remove_scratch();
        if (self->events_ != nullptr) self->events_->on_failed(self->engine_failure(failure));
    }

    // The engine's codes as the core reads them; it words them itself.
    EngineDownloadFailure engine_failure(const GError* failure) const {
        using Code = EngineDownloadFailure::Code;
        // The code keeps its default for errors of another domain or an unlisted code. A network
        // error after a 503 response gives Code::network, status 503 and the engine's message as
        // detail; with no response the status is 0.
        EngineDownloadFailure out;
        if (failure != nullptr && failure->domain == WEBKIT_DOWNLOAD_ERROR) {
            switch (failure->code) {
                case WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER: out.code = Code::cancelled; break;
                case WEBKIT_DOWNLOAD_ERROR_NETWORK: out.code = Code::network; break;
                case WEBKIT_DOWNLOAD_ERROR_DESTINATION: out.code = Code::destination; break;
                default: break;
            }
        }
        WebKitURIResponse* response = webkit_download_get_response(download_.get());
        out.http_status = response != nullptr ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
        if (failure != nullptr && failure->message != nullptr) out.detail = failure->message;
        return out;
    }
    // WebKit emits "finished" after "failed" as well, so this event alone does not mean success.
    static void on_finished(WebKitDownload*, gpointer self_ptr) {
        auto* self = static_cast<EngineDownloadOfView*>(self_ptr);
        if (self->events_ != nullptr) self->events_->on_finished();
    }

    // Before a destination is set there is nothing to remove. For /d/a.part the file removed is
    // /d/a.part.wkdownload.
    void remove_scratch() {
        if (!destination_.empty()) g_unlink((destination_ + kEngineScratchSuffix).c_str());
    }

    GObjectPtr<WebKitDownload> download_;
    SignalConnection decide_, received_, failed_, finished_;  // go before the download
    // Not owned, and null until report_to(); the receiver must stay alive while signals can still
    // arrive.
    EngineDownloadEvents* events_ = nullptr;
    std::string destination_;
};

}  // namespace

Downloads::Downloads(WebKitWebContext* context, DownloadController& controller)
    : controller_(controller), started_(context, "download-started", G_CALLBACK(on_started), this) {}

// The adapter is built inside this signal handler, so its own handlers are connected before the
// engine asks for a destination. Ownership passes to the controller.
void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr) {
    auto* self = static_cast<Downloads*>(self_ptr);
    WebWindow* window = WebWindow::of_view(webkit_download_get_web_view(download));
    self->controller_.started(window, std::make_unique<EngineDownloadOfView>(download));
}

}  // namespace webshell::gtk
