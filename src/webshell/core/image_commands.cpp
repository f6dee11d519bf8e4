#include "webshell/core/image_commands.h"

#include <memory>

namespace webshell {
namespace {

std::string size_json(std::uint32_t width, std::uint32_t height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

void resolve_new(Invoke& call, ResourceTable& resources, Result<Image> image) {
    if (!image) return call.reject(image.error());
    const ResourceId id =
        resources.add(call.caller().webview_label, std::make_shared<Image>(std::move(image).value()));
    call.resolve_json(std::to_string(id));
}

Result<std::shared_ptr<Image>> image_arg(Invoke& call, const ResourceTable& resources) {
    auto rid = call.args().required_unsigned(call.command(), "rid");
    if (!rid) return std::move(rid).take_error();
    if (rid.value() > UINT32_MAX) return error("resource " + std::to_string(rid.value()) + " does not exist");
    return resources.get<Image>(call.caller().webview_label, static_cast<ResourceId>(rid.value()));
}

Result<Image> image_from_rgba(Invoke& call) {
    auto rgba = call.args().required_byte_array(call.command(), "rgba");
    if (!rgba) return std::move(rgba).take_error();
    auto width = call.args().required_unsigned(call.command(), "width");
    if (!width) return std::move(width).take_error();
    auto height = call.args().required_unsigned(call.command(), "height");
    if (!height) return std::move(height).take_error();
    if (auto fits = check_image_size(width.value(), height.value()); !fits) return std::move(fits).take_error();
    const std::uint64_t expected = width.value() * height.value() * 4;
    if (rgba.value().size() != expected)
        return error("image of " + std::to_string(width.value()) + "x" + std::to_string(height.value()) +
                     " needs " + std::to_string(expected) + " bytes of RGBA, got " +
                     std::to_string(rgba.value().size()));
    return Image(std::move(rgba).value(), static_cast<std::uint32_t>(width.value()),
                 static_cast<std::uint32_t>(height.value()));
}

}  // namespace

Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return error("image has no pixels");
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return error("image of " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
    return {};
}

void register_image_commands(CommandRouter& router, ResourceTable& resources, ImageCodec codec) {
    router.add_builtin("plugin:image|new",
                       [&resources](Invoke& call) { resolve_new(call, resources, image_from_rgba(call)); });
    router.add_builtin("plugin:image|from_bytes", [&resources, decode = codec.decode](Invoke& call) {
        auto bytes = call.args().required_byte_array(call.command(), "bytes");
        if (!bytes) return call.reject(bytes.error());
        if (!decode) return call.reject("images cannot be decoded here");
        resolve_new(call, resources, decode(bytes.value()));
    });
    router.add_builtin("plugin:image|from_path", [&resources, load = codec.load_file](Invoke& call) {
        auto path = call.args().required_string(call.command(), "path");
        if (!path) return call.reject(path.error());
        if (!load) return call.reject("images cannot be loaded here");
        resolve_new(call, resources, load(std::string(path.value())));
    });
    router.add_builtin("plugin:image|rgba", [&resources](Invoke& call) {
        auto image = image_arg(call, resources);
        if (!image) return call.reject(image.error());
        const auto& rgba = image.value()->rgba();
        std::string json;
        json.reserve(rgba.size() * 4 + 2);
        json += '[';
        for (std::size_t i = 0; i < rgba.size(); ++i) {
            if (i > 0) json += ',';
            json += std::to_string(rgba[i]);
        }
        json += ']';
        call.resolve_json(std::move(json));
    });
    router.add_builtin("plugin:image|size", [&resources](Invoke& call) {
        auto image = image_arg(call, resources);
        if (!image) return call.reject(image.error());
        call.resolve_json(size_json(image.value()->width(), image.value()->height()));
    });
    // Images are the only resources so far; closing one lives with them.
    router.add_builtin("plugin:resources|close", [&resources](Invoke& call) {
        auto rid = call.args().required_unsigned(call.command(), "rid");
        if (!rid) return call.reject(rid.error());
        if (rid.value() > UINT32_MAX) return call.reject("resource " + std::to_string(rid.value()) + " does not exist");
        call.answer(resources.close(call.caller().webview_label, static_cast<ResourceId>(rid.value())));
    });
}

}  // namespace webshell
