/*
 * Keeps one numbered table of shared resources per web view label, with one mutex over them all.
 * An id is looked up only in its own view's table, and an unknown view gives the same error as an
 * unknown id. Removal takes pointers out under the lock and calls closed() after releasing it, so
 * that call may use the table again without a deadlock.
 */
#include "webshell/core/resource_table.h"

#include <utility>

namespace webshell {
namespace {

Error unknown(ResourceId id) { return error("resource " + std::to_string(id) + " does not exist"); }

}  // namespace

ResourceId ResourceTable::add(const std::string& webview_label, std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    // The view's table is created on first use. Closing id 2 leaves last_id at 2, so the next add
    // gives 3.
    ViewTable& table = views_[webview_label];
    const ResourceId id = ++table.last_id;
    table.resources.emplace(id, std::move(resource));
    return id;
}

Result<std::shared_ptr<Resource>> ResourceTable::find(const std::string& webview_label, ResourceId id) const {
    std::lock_guard lock(mutex_);
    auto view = views_.find(webview_label);
    if (view == views_.end()) return unknown(id);
    auto it = view->second.resources.find(id);
    if (it == view->second.resources.end()) return unknown(id);
    return it->second;
}

Result<void> ResourceTable::replace(const std::string& webview_label, ResourceId id,
                                    std::shared_ptr<Resource> resource) {
    // Locals are destroyed in reverse order, so this must stay declared above the lock for the old
    // resource's destructor to run unlocked.
    std::shared_ptr<Resource> replaced;  // released after the lock
    std::lock_guard lock(mutex_);
    auto view = views_.find(webview_label);
    if (view == views_.end()) return unknown(id);
    auto it = view->second.resources.find(id);
    if (it == view->second.resources.end()) return unknown(id);
    replaced = std::exchange(it->second, std::move(resource));
    return {};
}

Result<void> ResourceTable::close(const std::string& webview_label, ResourceId id) {
    std::shared_ptr<Resource> doomed;  // told and released after the lock
    {
        std::lock_guard lock(mutex_);
        auto view = views_.find(webview_label);
        if (view == views_.end()) return unknown(id);
        auto it = view->second.resources.find(id);
        if (it == view->second.resources.end()) return unknown(id);
        // Moved out first, so the erase below destroys only an empty pointer.
        doomed = std::move(it->second);
        view->second.resources.erase(it);
    }
    doomed->closed();
    return {};
}

void ResourceTable::forget(const std::string& webview_label) {
    ViewTable doomed;
    {
        std::lock_guard lock(mutex_);
        auto view = views_.find(webview_label);
        if (view == views_.end()) return;
        // The counter stays, so an id from the old document never names a
        // resource of the new one.
        doomed.resources = std::move(view->second.resources);
        // A moved-from map has no guaranteed content; clearing makes it surely empty.
        view->second.resources.clear();
    }
    // Goes in ascending id order; a resource added meanwhile is not in this batch.
    for (auto& [id, resource] : doomed.resources) resource->closed();
}

std::size_t ResourceTable::size(const std::string& webview_label) const {
    std::lock_guard lock(mutex_);
    auto view = views_.find(webview_label);
    return view == views_.end() ? 0 : view->second.resources.size();
}

}  // namespace webshell
