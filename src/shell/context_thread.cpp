/*
 * Runs config::build_app_context on a short-lived pthread with an explicit stack size and passes
 * the result back through a Job on the caller's stack. The caller blocks until that thread ends,
 * and a failed start or build goes to webshell::fatal.
 */
#include "shell/context_thread.h"

#include <pthread.h>

#include <optional>

#include "config/app_context.h"
#include "webshell/core/fatal.h"

namespace kivro::shell {
namespace {

// 8 << 20 is 8 * 1,048,576 = 8,388,608 bytes.
constexpr std::size_t kStackSize = 8u << 20;

struct Job {
    std::string_view local_origin;
    std::optional<webshell::Result<webshell::AppContext>> context;
};

void* build(void* job_ptr) {
    auto* job = static_cast<Job*>(job_ptr);
    job->context = config::build_app_context(job->local_origin);
    return nullptr;
}

}  // namespace

webshell::AppContext build_context_on_large_stack(std::string_view local_origin) {
    Job job{local_origin, std::nullopt};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attr, kStackSize) == 0 && pthread_create(&thread, &attr, build, &job) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) webshell::fatal("unable to create thread with 8MiB stack");
    // The join keeps `job` alive while build() writes to it, and makes `context` ready to read.
    pthread_join(thread, nullptr);
    if (!*job.context) webshell::fatal(job.context->error());
    return std::move(*job.context).value();
}

}  // namespace kivro::shell
