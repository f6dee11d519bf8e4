#include "webshell/core/image_commands.h"

#include <functional>
#include <memory>
#include <string>

#include "webshell/core/text/page_errors.h"

namespace webshell {
namespace {

std::string size_json(std::uint32_t width, std::uint32_t height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

// A new image becomes a resource of the calling view; the page gets its id.
Result<std::uint64_t> add_image(const Invoke& call, ResourceTable& resources, Result<Image> image) {
    WEBSHELL_TRY_LET(made, std::move(image));
    return resources.add(call.caller().webview_label, std::make_shared<Image>(std::move(made)));
}

// The id of an image still being made, held for the view while the work
// runs: a new document forgets the view's resources, and with this one the
// call waiting for it.
class PendingImage final : public Resource {
  public:
    explicit PendingImage(CallAnswer answer) : answer_(std::make_unique<CallAnswer>(std::move(answer))) {}
    // The document is gone: its call is answered now, and what the work makes
    // is dropped.
    void closed() override { answer_.reset(); }
    // Null once the document is gone.
    std::unique_ptr<CallAnswer> take_answer() { return std::move(answer_); }

  private:
    std::unique_ptr<CallAnswer> answer_;
};

void run_off_loop(const Invoke& call, OffLoopJob job) {
    if (call.app()) return call.app()->run_off_loop(std::move(job));
    if (auto then = job()) then();
}

// Makes an image off the loop, then, back on the loop, puts it in the place
// its id held and answers with the id; an error frees the id.
void add_image_later(Invoke& call, ResourceTable& resources, std::function<Result<Image>()> make) {
    const std::string view = call.caller().webview_label;
    auto pending = std::make_shared<PendingImage>(call.answer_later());
    const ResourceId rid = resources.add(view, pending);
    // Only the table keeps the stand-in, so that it goes with the document.
    std::weak_ptr<PendingImage> waiting = pending;
    pending.reset();
    run_off_loop(call, [&resources, view, rid, waiting, make = std::move(make)]() -> LoopContinuation {
        auto made = std::make_shared<Result<Image>>(make());
        return [&resources, view, rid, waiting, made] {
            auto still = waiting.lock();
            std::unique_ptr<CallAnswer> answer = still ? still->take_answer() : nullptr;
            if (!answer) return;
            if (!*made) {
                (void)resources.close(view, rid);
                return answer->reject(made->error());
            }
            auto placed = resources.replace(view, rid, std::make_shared<Image>(std::move(*made).value()));
            if (!placed) return answer->reject(placed.error());
            answer->answer(Result<std::uint64_t>(rid));
        };
    });
}

Result<ResourceId> resource_id(std::uint64_t rid) {
    if (rid > UINT32_MAX) return error("resource " + std::to_string(rid) + " does not exist");
    return static_cast<ResourceId>(rid);
}

Result<Image> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height) {
    WEBSHELL_TRY(check_image_size(width, height));
    const std::uint64_t expected = width * height * 4;
    if (rgba.size() != expected)
        return error("image of " + std::to_string(width) + "x" + std::to_string(height) + " needs " +
                     std::to_string(expected) + " bytes of RGBA, got " + std::to_string(rgba.size()));
    return Image(std::move(rgba), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace

Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return error(page_errors::kImageWithoutPixels);
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return error("image of " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
    return {};
}

void register_image_commands(CommandRouter& router, ResourceTable& resources, ImageCodec codec) {
    const auto rid = arg::unsigned_integer("rid");
    // The image a command reads: one of the caller's own resources.
    auto image_of = [&resources](const Invoke& call, std::uint64_t rid) -> Result<std::shared_ptr<Image>> {
        WEBSHELL_TRY_LET(id, resource_id(rid));
        return resources.get<Image>(call.caller().webview_label, id);
    };
    router.add(
        "image.new",
        [&resources](const Invoke& call, std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height) {
            return add_image(call, resources, image_from_rgba(std::move(rgba), width, height));
        },
        arg::bytes("rgba"), arg::unsigned_integer("width"), arg::unsigned_integer("height"));
    // Decoding and reading files take long for a large image: both run off
    // the loop, and the call is answered when they are done.
    router.add_raw("image.from_bytes", [&resources, decode = codec.decode](Invoke& call) {
        if (!decode) return call.reject("images cannot be decoded here");
        auto bytes = read(call.args(), arg::bytes("bytes"));
        if (!bytes) return call.reject(bytes.error());
        add_image_later(call, resources, [decode, encoded = std::move(bytes).value()] { return decode(encoded); });
    });
    router.add_raw("image.from_path", [&resources, load = codec.load_file](Invoke& call) {
        if (!load) return call.reject("images cannot be loaded here");
        auto path = read(call.args(), arg::string("path"));
        if (!path) return call.reject(path.error());
        add_image_later(call, resources, [load, file = std::string(path.value())] { return load(file); });
    });
    router.add(
        "image.rgba",
        [image_of](const Invoke& call, std::uint64_t id) -> Result<JsonText> {
            WEBSHELL_TRY_LET(image, image_of(call, id));
            const auto& rgba = image->rgba();
            std::string json;
            json.reserve(rgba.size() * 4 + 2);
            json += '[';
            for (std::size_t i = 0; i < rgba.size(); ++i) {
                if (i > 0) json += ',';
                json += std::to_string(rgba[i]);
            }
            json += ']';
            return JsonText{std::move(json)};
        },
        rid);
    router.add(
        "image.size",
        [image_of](const Invoke& call, std::uint64_t id) -> Result<JsonText> {
            WEBSHELL_TRY_LET(image, image_of(call, id));
            return JsonText{size_json(image->width(), image->height())};
        },
        rid);
    // Images are the only resources so far; closing one lives with them.
    router.add(
        "resources.close",
        [&resources](const Invoke& call, std::uint64_t rid) -> Result<void> {
            WEBSHELL_TRY_LET(id, resource_id(rid));
            return resources.close(call.caller().webview_label, id);
        },
        rid);
}

}  // namespace webshell
