#include "webshell/core/shell.h"

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "webshell/core/browsing/child_window.h"
#include "webshell/core/browsing/mail_link.h"
#include "webshell/core/browsing/navigation_policy.h"
#include "webshell/core/browsing/zoom_steps.h"
#include "webshell/core/builtin_commands.h"
#include "webshell/core/engine_policy.h"
#include "webshell/core/fatal.h"
#include "webshell/core/menu/menu_commands.h"
#include "webshell/core/state/remembered_state.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/core/tray/tray_commands.h"
#include "webshell/core/webview_commands.h"
#include "webshell/core/window_commands.h"

namespace webshell {
namespace {

// How often the zoom levels the user chooses are written at most.
constexpr std::chrono::milliseconds kZoomWriteEvery{1000};

}  // namespace

Shell::Shell(AppContext context, AppParts parts, NativePlatform& platform)
    : context_(std::move(context)),
      parts_(std::move(parts)),
      platform_(platform),
      bus_([this](const std::string& label, const std::string& event, const std::string& payload) {
          deliver(label, event, payload);
      }),
      handle_(std::make_shared<LoopHandle>(platform, bus_)),
      router_(context_.permission, handle_, state_),
      notices_(platform.notification_host(), context_.identity.product_name, context_.identity.identifier),
      downloads_(platform, notices_, directory(), gestures_, platform.services().directories, context_.covered_origin),
      recovery_(std::string(platform.local_origin()), context_.covered_origin,
                [&platform](std::chrono::milliseconds delay, std::function<void()> fire) {
                    return platform.start_timer(delay, std::move(fire));
                },
                user_language(platform.user_locale())),
      menus_(directory(), [&platform](std::shared_ptr<MenuNode> menu) { return platform.make_menu(std::move(menu)); },
             menu_hub_),
      notifications_(notices_, [&platform](std::chrono::milliseconds delay, std::function<void()> fire) {
                         return platform.start_timer(delay, std::move(fire));
                     },
                     [this](const std::string& label) { return window(label); }, user_language(platform.user_locale())),
      permission_requests_(
          // The one policy for the pages' requests, over the remembered
          // state that is in place before any window opens.
          [this] {
              return std::make_shared<PermissionPolicy>(context_.page_permissions, state_.get<RememberedState>());
          },
          [this](std::function<void(bool)> answer) { notices_.available(std::move(answer)); },
          platform.user_locale()) {
    // The application's commands first: a built-in of the same name wins.
    if (parts_.commands) parts_.commands(router_);
    register_core_builtins(router_, context_, bus_, resources_, builtin_services());
    register_window_builtins(router_, directory());
    register_webview_builtins(router_, directory());
    register_menu_commands(router_, resources_, menu_hub_, bus_, &menus_);
    register_tray_commands(router_, resources_, trays_, menu_hub_, bus_, platform_.tray_host(),
                           user_language(platform_.user_locale()));
}

WindowDirectory Shell::directory() {
    return WindowDirectory{
        [this](const std::string& label) { return window(label); },
        [this] {
            std::vector<std::string> labels;
            for (const auto& [label, window] : windows_) labels.push_back(label);
            return labels;
        },
        [this](const std::string& label) { return developer_tools_on(label); },
    };
}

bool Shell::developer_tools_on(std::string_view label) const {
    const auto tools = developer_tools_.find(label);
    return tools != developer_tools_.end() && tools->second;
}

Shell::~Shell() = default;

NativeWindow* Shell::window(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

void Shell::present_own_windows() {
    for (const auto& [label, window] : windows_) {
        if (!children_.contains(label)) window->present();
    }
}

Result<void> Shell::create_window(const WindowConfig& config) {
    if (windows_.contains(config.label)) return error("a window labelled " + config.label + " already exists");
    WEBSHELL_TRY_LET(window, platform_.open_window(config, content_url(config.content), *this));
    // The zoom the user chose with the keys comes back at the next start.
    if (auto remembered = state_.get<RememberedState>()) {
        if (auto text = remembered->get(state_key::zoom(config.label))) {
            if (auto level = parse_zoom(*text)) window->set_zoom(*level);
        }
    }
    recovery_.window_opened(*window, config.failure_page, true);
    developer_tools_[config.label] = config.developer_tools;
    windows_.emplace(config.label, std::move(window));
    menus_.window_opened(config.label);
    return {};
}

void Shell::run_setup() {
    if (!parts_.setup) return;
    if (auto done = parts_.setup(*this); !done) {
        fatal("Failed to setup app", done.error());
    }
}

int Shell::finish() {
    write_zoom_levels();
    downloads_.finish();
    handover_.finish();
    // The process ends next: the last change must be on disk first.
    if (auto remembered = state_.get<RememberedState>()) remembered->finish_writes();
    state_.clear();
    return exit_status();
}

std::string Shell::content_url(const WindowContent& content) const {
    if (const auto* remote = std::get_if<RemoteUrl>(&content)) return remote->url;
    std::string path = std::get<PackagedPath>(content).path;
    if (!path.starts_with('/')) path.insert(path.begin(), '/');
    return std::string(platform_.local_origin()) + path;
}

void Shell::on_call(NativeWindow& window, std::string origin, CallText message, std::unique_ptr<Responder> responder) {
    Caller caller{std::move(origin), window.label(), window.label()};
    router_.route(std::move(message), std::move(caller), std::move(responder));
}

void Shell::on_new_document(NativeWindow& window) {
    // A new document starts with no listeners and no resources, and the old
    // one's questions go with it.
    bus_.forget(window.label());
    resources_.forget(window.label());
    recovery_.document_committed(window);
    permission_requests_.document_gone(window.label());
    handover_.document_changed(window);
}

// The core first, then the page (its unsaved work), then the core closes
// the window once the page lets it go (on_page_closed).
void Shell::on_close_requested(NativeWindow& window) {
    // A dead page has no unsaved work to ask about.
    if (recovery_.page_is_dead(window)) {
        window.close();
        return;
    }
    window.ask_page_to_close();
}

bool Shell::on_load_failed(NativeWindow& window, const std::string& address, LoadError error) {
    return recovery_.load_failed(window, address, error);
}

bool Shell::on_top_answer(NativeWindow& window, const std::string& address, int status) {
    return recovery_.refuses_answer(window, address, status);
}

void Shell::on_page_ended(NativeWindow& window, PageEnd end) { recovery_.page_ended(window, end); }

void Shell::on_child_ready(NativeWindow& child, Extent asked) {
    child.set_first_size(child_window_size(asked));
    child.show();
}

// The page's title names a child window, as in a browser's popup; the
// application's own windows keep the titles it gave them.
void Shell::on_title_changed(NativeWindow& window, const std::string& title) {
    if (children_.contains(window.label())) window.set_title(title);
}

// The dictionaries are loaded when the user first writes, never at start.
void Shell::on_text_field_entered(NativeWindow&) {
    if (std::exchange(spell_checking_started_, true)) return;
    platform_.start_spell_checking(kSpellingLanguages);
}

// The page had its say (its beforeunload, the engine's question) and lets
// the window go, or closed it itself.
void Shell::on_page_closed(NativeWindow& window) { window.close(); }

bool Shell::on_navigation(NativeWindow&, const NavigationRequest& request) {
    const NavigationRoute route = route_navigation(context_.covered_origin, request);
    if (route == NavigationRoute::open_outside) open_outside(std::string(request.target_url));
    return route == NavigationRoute::proceed;
}

NativeWindow* Shell::on_new_window(NativeWindow& opener, const NavigationRequest& request, const ChildMaker& make) {
    const NewWindowRoute route = route_new_window(context_.covered_origin, opener.page_url(), request);
    if (route == NewWindowRoute::open_outside) open_outside(std::string(request.target_url));
    return route == NewWindowRoute::child_window ? open_child(opener, make) : nullptr;
}

// A child window gets a label of its own, which no grant names: its pages
// reach no command.
NativeWindow* Shell::open_child(NativeWindow& opener, const ChildMaker& make) {
    if (!gestures_.admit(GestureEffect::child_window)) return nullptr;
    std::string label;
    do label = "child-" + std::to_string(++children_opened_);
    while (windows_.contains(label));
    const ChildWindowPlan plan = child_window_plan(label, developer_tools_on(opener.label()));
    auto window = make(plan);
    if (!window) {
        std::fprintf(stderr, "%s\n", log_texts::cannot_open_child_window(window.error()).c_str());
        return nullptr;
    }
    NativeWindow* child = window.value().get();
    // Before the engine reads the new window's geometry, and over the
    // window whose page opened it.
    child->set_first_size(kChildWindowSize);
    child->keep_over(opener);
    child->set_zoom(kChildZoom);
    children_.insert(label);
    developer_tools_[label] = plan.developer_tools;
    // Its failed loads are the engine's to show; a page of it that ends
    // comes back as the opener's would.
    recovery_.window_opened(*child, recovery_.failure_page_of(opener.label()), false);
    windows_.emplace(std::move(label), std::move(window).value());
    return child;
}

void Shell::on_key_down(NativeWindow& window, const Accelerator& key) { actions_.key_down(window, key); }

bool Shell::on_key_left_by_page(NativeWindow& window, const Accelerator& key) {
    return actions_.key_left_by_page(window, key);
}

void Shell::on_key_left_by_document(NativeWindow& window, const Accelerator& key) {
    actions_.key_left_by_document(window, key);
}

bool Shell::on_button_down(NativeWindow& window, MouseButton button) { return actions_.button_down(window, button); }

void Shell::on_frame_input(NativeWindow& window, const std::string& frame_origin) {
    // Frames of another site get no downloads, windows or outside addresses
    // from the user's acts in them.
    if (of_another_site(context_.covered_origin, frame_origin, window.page_url())) gestures_.spend();
}

// The page's own ask and the user's ctrl+P open the same one dialog.
void Shell::on_print_asked(NativeWindow& window) { printing_.ask(window); }

void Shell::open_outside(const std::string& uri) {
    if (!gestures_.admit(GestureEffect::outside_open)) return;
    // A mail program gets the recipients and a plain subject and body only.
    if (is_mail_link(uri)) {
        if (auto mail = plain_mail_link(uri)) platform_.open_outside(*mail, kOutsideOpenBound);
        return;
    }
    platform_.open_outside(uri, kOutsideOpenBound);
}

void Shell::on_drop_being_looked_at(NativeWindow& window) { handover_.drop_being_looked_at(window); }

void Shell::on_drop_received(NativeWindow& window, bool from_this_program, std::vector<DroppedFile> files) {
    handover_.outside_drop(window, from_this_program, std::move(files));
}

bool Shell::on_files_wanted(NativeWindow& window) {
    return handover_.may_receive(window, engine_origin(window.page_url()));
}

void Shell::on_page_drop(NativeWindow& window, const std::string& frame_origin, HandoverAnswer answer) {
    handover_.page_dropped(window, frame_origin, std::move(answer));
}

void Shell::on_page_paste(NativeWindow& window, const std::string& frame_origin, HandoverAnswer answer) {
    handover_.page_pasted(window, frame_origin, std::move(answer));
}

std::string Shell::pasted_images_folder() const {
    const auto directories = platform_.services().directories;
    const auto cache = directories ? directories(BaseDirectory::cache) : std::nullopt;
    if (!cache || context_.identity.identifier.empty()) return {};
    return path_text::join({*cache, context_.identity.identifier, "pasted"});
}

std::optional<std::vector<std::string>> Shell::on_file_chooser(NativeWindow& window,
                                                               const std::vector<std::string>& types) {
    return handover_.chooser_opened(window, types);
}

void Shell::remember_zoom(NativeWindow& window, double level) {
    // A child's label is new each run: nothing to come back to.
    if (children_.contains(window.label())) return;
    unwritten_zoom_[window.label()] = level;
    // Each press would replace the whole state file on disk: the levels of
    // a second of presses go in one write.
    if (!zoom_write_.pending()) zoom_write_.start(kZoomWriteEvery, [this] { write_zoom_levels(); });
}

void Shell::write_zoom_levels() {
    zoom_write_.cancel();
    auto levels = std::exchange(unwritten_zoom_, {});
    auto remembered = state_.get<RememberedState>();
    if (!remembered) return;
    for (const auto& [label, level] : levels) {
        if (auto saved = remembered->set(state_key::zoom(label), zoom_text(level)); !saved) {
            std::fprintf(stderr, "%s\n", log_texts::cannot_remember_zoom(saved.error()).c_str());
        }
    }
}

void Shell::on_permission_request(NativeWindow& window, PermissionRequestInfo info,
                                  std::unique_ptr<EnginePermissionRequest> request) {
    permission_requests_.request(window, std::move(info), std::move(request));
}

PermissionState Shell::on_permission_query(NativeWindow& window, std::string_view origin, std::string_view name) {
    return permission_requests_.query(window, origin, name);
}

void Shell::on_notification(NativeWindow& window, PageNotice notice, std::unique_ptr<EngineNotification> notification) {
    notifications_.show(window, std::move(notice), std::move(notification));
}

void Shell::on_destroyed(NativeWindow& window) {
    const std::string label = window.label();
    handover_.window_gone(window);
    permission_requests_.window_gone(label);
    notifications_.window_gone(label);
    menus_.window_closed(label);
    recovery_.window_closed(label);
    printing_.window_gone(label);
    bus_.forget(label);
    resources_.forget(label);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The backend is still inside its destroy notice: the native widgets are
    // gone, and the object only drops its references.
    auto doomed = std::move(it->second);
    windows_.erase(it);
    children_.erase(label);
    developer_tools_.erase(label);
    // Child windows belong to the windows that opened them: when the last of
    // the application's own windows goes, the app ends.
    if (windows_.size() == children_.size()) platform_.quit();
}

void Shell::deliver(const std::string& label, const std::string& event, const std::string& payload_json) {
    NativeWindow* target = window(label);
    if (target == nullptr) return;
    target->deliver_event(event, payload_json);
}

BuiltinServices Shell::builtin_services() const {
    const PlatformServices platform = platform_.services();
    // Image files are read only from the application's own folders.
    std::vector<std::string> image_roots;
    for (const auto base : {BaseDirectory::config, BaseDirectory::data, BaseDirectory::cache}) {
        if (auto dir = platform.directories ? platform.directories(base) : std::nullopt)
            image_roots.push_back(path_text::join({*dir, context_.identity.identifier}));
    }
    BuiltinServices services;
    services.directories = platform.directories;
    if (!platform.decode_pixels) return services;
    services.images.decode = [decode_pixels = platform.decode_pixels](std::span<const std::uint8_t> encoded) {
        return decode_image(encoded, decode_pixels);
    };
    if (platform.read_file)
        services.images.load_file = [decode = services.images.decode, read = platform.read_file,
                                     image_roots](const std::string& path) {
            return load_image_file(path, image_roots, read, decode);
        };
    return services;
}

}  // namespace webshell
