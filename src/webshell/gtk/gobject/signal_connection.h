// One handler on a GObject's signal, disconnected when its owner goes. An
// object that went first took its handlers with it, so nothing is
// disconnected twice.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

#include "webshell/gtk/gobject/weak_ref.h"

namespace webshell::gtk {

class SignalConnection {
  public:
    SignalConnection() = default;
    // G_CONNECT_AFTER in `flags` runs the handler after the object's own.
    SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data,
                     GConnectFlags flags = GConnectFlags{})
        : instance_(std::make_unique<WeakRef<>>(instance)),
          id_(g_signal_connect_data(instance, signal, callback, data, nullptr, flags)) {}
    ~SignalConnection() { disconnect(); }
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            instance_ = std::move(other.instance_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;

    void disconnect() {
        if (id_ == 0) return;
        if (auto object = instance_->get()) g_signal_handler_disconnect(object.get(), id_);
        id_ = 0;
    }

  private:
    std::unique_ptr<WeakRef<>> instance_;
    gulong id_ = 0;
};

}  // namespace webshell::gtk
