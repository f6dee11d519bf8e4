/*
 * Gives the fuzz targets what they need around the verifier: input bytes as a descriptor, silent
 * GLib logging and one fixed publisher setting. The descriptor is new for each input, while the
 * setting is built once and shared by reference.
 */
#include "fuzz/authenticode/fuzz_input.h"

#include <glib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kivro::signature::fuzz {

// An empty input skips the loop and gives an empty file. The file offset is left at the end of the
// data, so a reader that relies on it must seek first.
int memory_file(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than asked, so each pass continues from what is already
        // stored.
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

void quiet_library_logs() {
    // libgsf reports every oddity of a broken file on stderr, which only
    // slows the fuzzer down.
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

const PublisherSetting& fuzz_publisher() {
    static const PublisherSetting setting = [] {
        PublisherSetting s;
        s.configured = true;
        s.authenticode_publisher = "Kivro Test Publisher";
        // A self-signed root made once for fuzzing; its key was thrown away.
        s.code_signing_roots = {R"(
-----BEGIN CERTIFICATE-----
MIIBgDCCASWgAwIBAgIUN0OWJfcOYfXhuproSKlYLLhOc/8wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJRnV6eiBSb290MCAXDTI2MTIzMTA1MzQ1OVoYDzIxMjYxMjA3
MDUzNDU5WjAUMRIwEAYDVQQDDAlGdXp6IFJvb3QwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATg2BkAVUlXJmfhaEgE8U1sfTAYzkH98fEuw6RdxfTUcevd4Y4bOUh/
CTtC4PX9oTmZ5P4+wsipt3va9uA65A0Co1MwUTAdBgNVHQ4EFgQUZOs6S09lbjF/
wf6JnFFXExhemVMwHwYDVR0jBBgwFoAUZOs6S09lbjF/wf6JnFFXExhemVMwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAyhyxKbkLzRtfod740pEF
CVm83rRiRLMGcels8hNnmCwCIQCmb177Q/iQk8AfoOoB9YJUmdXfo201/I6Z/AP4
DXJARg==
-----END CERTIFICATE-----
)"};
        // One certificate anchors both the signing and the timestamp chains.
        s.timestamp_roots = s.code_signing_roots;
        return s;
    }();
    return setting;
}

}  // namespace kivro::signature::fuzz
