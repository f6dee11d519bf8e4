/*
 * Passes each fuzzer input to the Authenticode MSI check as a memory file, ignoring the verdict
 * because rejecting broken input is an expected result.
 */
#include <unistd.h>

#include "fuzz/authenticode/fuzz_input.h"
#include "update/signature/authenticode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kivro::signature::fuzz::quiet_library_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = kivro::signature::fuzz::memory_file(data, size);
    if (fd < 0) return 0;
    (void)kivro::signature::verify_authenticode_msi(fd, kivro::signature::fuzz::fuzz_publisher());
    close(fd);
    return 0;
}
