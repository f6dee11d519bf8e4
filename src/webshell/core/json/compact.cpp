/*
 * Writes a parsed value back as JSON text by walking it depth first and appending to a single
 * string. The recursion goes as deep as the value is nested.
 */
#include "webshell/core/json/compact.h"

#include "webshell/core/json_text.h"

namespace webshell::json {
namespace {

void write(Value value, std::string& out) {
    switch (value.type()) {
        case Type::Null: out += "null"; return;
        case Type::Boolean: out += value.boolean() ? "true" : "false"; return;
        // Copies the literal rather than the double, so 1.0 stays 1.0 and an integer too large for
        // 64 bits keeps all its digits.
        case Type::Number: out += value.literal(); return;
        case Type::String: out += quote(value.string()); return;
        case Type::Array: {
            out.push_back('[');
            bool first = true;
            for (const Value item : value.elements()) {
                if (!first) out.push_back(',');
                first = false;
                write(item, out);
            }
            out.push_back(']');
            return;
        }
        case Type::Object: {
            out.push_back('{');
            bool first = true;
            // Members come in source order, and repeated names are all written, whereas
            // Value::find stops at the first.
            for (const Member member : value.members()) {
                if (!first) out.push_back(',');
                first = false;
                out += quote(member.key());
                out.push_back(':');
                write(member.value(), out);
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

std::string compact(Value value) {
    std::string out;
    write(value, out);
    return out;
}

}  // namespace webshell::json
