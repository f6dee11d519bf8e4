// Resources that commands hand out to pages by number: each web view has its
// own table, so a page can reach only what was made for its own view. Ids
// count up from 1 and are not reused while the table lives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "webshell/core/result.h"

namespace webshell {

class Resource {
  public:
    virtual ~Resource() = default;
    // The handle was closed or its view forgot its resources: undo whatever
    // shows the resource, even while commands still hold a reference.
    virtual void closed() {}
};

using ResourceId = std::uint32_t;

class ResourceTable {
  public:
    ResourceId add(const std::string& webview_label, std::shared_ptr<Resource> resource);

    // The resource `id` of the view when it is a T; an error otherwise.
    template <class T>
    Result<std::shared_ptr<T>> get(const std::string& webview_label, ResourceId id) const {
        WEBSHELL_TRY_LET(found, find(webview_label, id));
        auto typed = std::dynamic_pointer_cast<T>(found);
        if (!typed) return error("resource " + std::to_string(id) + " is of another kind");
        return typed;
    }

    // Puts `resource` where `id` is, for a resource made in two steps: the id
    // is held by a stand-in until the work is done. An error when `id` went
    // meanwhile; the one it replaces is not told it was closed.
    Result<void> replace(const std::string& webview_label, ResourceId id, std::shared_ptr<Resource> resource);
    // Frees one resource; commands still using it keep their reference.
    Result<void> close(const std::string& webview_label, ResourceId id);
    // Frees every resource of a view (a new document, a closed view).
    void forget(const std::string& webview_label);
    std::size_t size(const std::string& webview_label) const;

  private:
    Result<std::shared_ptr<Resource>> find(const std::string& webview_label, ResourceId id) const;

    struct ViewTable {
        ResourceId last_id = 0;
        std::map<ResourceId, std::shared_ptr<Resource>> resources;
    };
    mutable std::mutex mutex_;
    std::map<std::string, ViewTable, std::less<>> views_;
};

}  // namespace webshell
