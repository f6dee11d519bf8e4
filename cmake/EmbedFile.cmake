# cmake -DINPUT=.. -DOUTPUT=.. -DNAMESPACE=.. -DSYMBOL=.. -P EmbedFile.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
"// Generated from ${name} at build time; do not edit.
#include <cstddef>
#include <span>

namespace ${NAMESPACE} {
namespace {
// One extra zero byte, so that text files can also be read as C strings.
alignas(16) const unsigned char data[${size} + 1] = {
    ${bytes}0x00};
}  // namespace

std::span<const unsigned char> ${SYMBOL}() { return {data, ${size}}; }
}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
