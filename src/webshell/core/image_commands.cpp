#include "webshell/core/image_commands.h"

#include <memory>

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
    if (width == 0 || height == 0) return error("image has no pixels");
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
    router.add(
        "image.from_bytes",
        [&resources, decode = codec.decode](const Invoke& call, std::vector<std::uint8_t> bytes) -> Result<std::uint64_t> {
            if (!decode) return error("images cannot be decoded here");
            return add_image(call, resources, decode(bytes));
        },
        arg::bytes("bytes"));
    router.add(
        "image.from_path",
        [&resources, load = codec.load_file](const Invoke& call, std::string_view path) -> Result<std::uint64_t> {
            if (!load) return error("images cannot be loaded here");
            return add_image(call, resources, load(std::string(path)));
        },
        arg::string("path"));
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
