/*
 * Resolves a request path to a table entry, expands it on first use and hands out the shared
 * bytes.
 */
#include "webshell/core/packaged_content.h"

namespace webshell {

PackagedContent::PackagedContent(std::vector<PackagedFile> files, BrotliDecoder decode)
    : files_(std::move(files)), decode_(std::move(decode)), expanded_(std::make_shared<Expanded>()) {
    expanded_->files.resize(files_.size());
}

const PackagedFile* PackagedContent::find(std::string_view path) const {
    for (const auto& file : files_) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

Result<ServedFile> PackagedContent::serve(std::string_view request_path) const {
    // Query and fragment never name a file.
    request_path = request_path.substr(0, request_path.find_first_of("?#"));
    const PackagedFile* file = nullptr;
    if (!request_path.empty() && request_path != "/") file = find(request_path);
    if (file == nullptr) file = find("/index.html");
    // A default-constructed object has no files and returns here, before its null `expanded_`
    // could be used.
    if (file == nullptr) return error("no packaged index.html");

    if (!decode_) return error("no decoder for packaged file " + std::string(file->path));

    // Held through decoding, so two threads asking for one file expand it once; requests for other
    // files wait too.
    std::lock_guard hold(expanded_->lock);
    // Slots run parallel to `files_`, so the entry's offset in the vector is its slot's index.
    ExpandedBytes& kept = expanded_->files[static_cast<std::size_t>(file - files_.data())];
    if (!kept) {
        auto body = std::make_shared<std::vector<std::uint8_t>>(file->size);
        const auto decoded = decode_(file->brotli, *body);
        // A short result counts as corrupt as well; the slot stays empty and the next request
        // decodes again.
        if (!decoded || *decoded != file->size) {
            return error("packaged file " + std::string(file->path) + " is corrupt");
        }
        kept = std::move(body);
    }
    return ServedFile{std::string(file->content_type), kept};
}

}  // namespace webshell
