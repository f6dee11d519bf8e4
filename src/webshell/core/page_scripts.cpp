/*
 * Hands a backend the embedded text of one page-side script, picked by its enumerator and fetched
 * from that script's own source function.
 */
#include "webshell/core/page_scripts.h"

namespace webshell {

// Embedded from scripts/ at build time.
std::span<const unsigned char> frame_input_script_source();
std::span<const unsigned char> arrow_keys_script_source();
std::span<const unsigned char> text_entry_script_source();
std::span<const unsigned char> apart_from_opener_script_source();
std::span<const unsigned char> answer_print_script_source();
std::span<const unsigned char> file_handover_script_source();

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// added without its case.
std::span<const unsigned char> page_script(PageScript script) {
    switch (script) {
        case PageScript::frame_input: return frame_input_script_source();
        case PageScript::arrow_keys: return arrow_keys_script_source();
        case PageScript::text_entry: return text_entry_script_source();
        case PageScript::apart_from_opener: return apart_from_opener_script_source();
        case PageScript::answer_print: return answer_print_script_source();
        case PageScript::file_handover: return file_handover_script_source();
    }
    // Reached only by a value outside the enumerators, which gets an empty span.
    return {};
}

}  // namespace webshell
