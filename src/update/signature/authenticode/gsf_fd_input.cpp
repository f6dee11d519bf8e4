/*
 * Defines a GObject subclass of GsfInput whose reads use pread at the offset GsfInput tracks.
 * make_fd_input accepts only a regular file and creates the object; class_init plugs in the
 * functions libgsf calls to read, duplicate and seek. Duplicates share the descriptor, which
 * nothing here closes, but each has its own buffer.
 */
#include "update/signature/authenticode/gsf_fd_input.h"

#include <cerrno>
#include <new>
#include <vector>

#include <gsf/gsf-input-impl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The parent must stay the first member, because GObject treats a pointer to this struct as a
// pointer to its GsfInput.
struct KivroFdInput {
    GsfInput parent;
    int fd;
    // For reads that ask the input to supply the memory; constructed in
    // place by init and destroyed by finalize, like any C++ member.
    std::vector<guint8> buffer;
};

struct KivroFdInputClass {
    GsfInputClass parent_class;
};

G_DEFINE_TYPE(KivroFdInput, kivro_fd_input, GSF_INPUT_TYPE)

KivroFdInput* as_fd_input(gpointer p) {
    return G_TYPE_CHECK_INSTANCE_CAST(p, kivro_fd_input_get_type(), KivroFdInput);
}

KivroFdInput* new_fd_input(int fd, gsf_off_t size) {
    auto* self = as_fd_input(g_object_new(kivro_fd_input_get_type(), nullptr));
    self->fd = fd;
    gsf_input_set_size(GSF_INPUT(self), size);
    return self;
}

GsfInput* fd_input_dup(GsfInput* input, GError** /*err*/) {
    return GSF_INPUT(new_fd_input(as_fd_input(input)->fd, gsf_input_size(input)));
}

const guint8* fd_input_read(GsfInput* input, size_t num_bytes, guint8* optional_buffer) {
    // Null means failure to the caller, so a read of zero bytes without a buffer needs some valid
    // address to return.
    static guint8 nothing;
    KivroFdInput* self = as_fd_input(input);
    if (num_bytes == 0) return optional_buffer ? optional_buffer : &nothing;
    guint8* out = optional_buffer;
    if (!out) {
        // The buffer only grows. A pointer handed out from it holds until the next read without a
        // caller's buffer, which may overwrite or move it.
        if (self->buffer.size() < num_bytes) {
            // The callers are C code, which an exception must not unwind through.
            try {
                self->buffer.resize(num_bytes);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        out = self->buffer.data();
    }
    size_t done = 0;
    const gsf_off_t at = gsf_input_tell(input);
    while (done < num_bytes) {
        const ssize_t n = pread(self->fd, out + done, num_bytes - done, static_cast<off_t>(at) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        done += static_cast<size_t>(n);
    }
    return out;
}

// Reads always go to the current offset, which GsfInput keeps itself.
gboolean fd_input_seek(GsfInput*, gsf_off_t, GSeekType) { return FALSE; }

void fd_input_finalize(GObject* object) {
    // GObject frees the instance without running C++ destructors, so the vector's memory would
    // leak without this call.
    as_fd_input(object)->buffer.~vector();
    G_OBJECT_CLASS(kivro_fd_input_parent_class)->finalize(object);
}

void kivro_fd_input_init(KivroFdInput* self) {
    self->fd = -1;
    new (&self->buffer) std::vector<guint8>();
}

void kivro_fd_input_class_init(KivroFdInputClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = fd_input_finalize;
    GsfInputClass* input_class = GSF_INPUT_CLASS(klass);
    input_class->Dup = fd_input_dup;
    input_class->Read = fd_input_read;
    input_class->Seek = fd_input_seek;
}

}  // namespace

namespace kivro::signature::authenticode {

webshell::GObjectPtr<GsfInput> make_fd_input(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return webshell::GObjectPtr<GsfInput>(GSF_INPUT(new_fd_input(fd, static_cast<gsf_off_t>(st.st_size))));
}

}  // namespace kivro::signature::authenticode
