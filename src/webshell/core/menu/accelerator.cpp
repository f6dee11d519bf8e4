#include "webshell/core/menu/accelerator.h"

#include <array>
#include <cctype>

namespace webshell {
namespace {

constexpr std::array<std::string_view, kNamedKeyCount> kNamedKeys{
    "Enter",  "Escape",   "Tab",   "Space",     "Backspace",  "Delete", "Insert",  "Home",  "End",
    "PageUp", "PageDown", "Up",    "Down",      "Left",       "Right",  "Plus",    "Minus", "Comma",
    "Period", "Slash",    "Equal", "Semicolon", "Underscore", "Back",   "Forward",
};
// The named keys an accelerator may use.
constexpr std::size_t kAcceleratorKeys = static_cast<std::size_t>(NamedKey::Semicolon) + 1;

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::uint8_t modifier_of(std::string_view part) {
    if (same_text(part, "Ctrl") || same_text(part, "Control")) return Accelerator::Ctrl;
    if (same_text(part, "Shift")) return Accelerator::Shift;
    if (same_text(part, "Alt")) return Accelerator::Alt;
    if (same_text(part, "Super")) return Accelerator::Super;
    return 0;
}

// The canonical spelling of a key, or "" for none.
std::string key_of(std::string_view part) {
    if (part.size() == 1) {
        const auto c = static_cast<unsigned char>(part[0]);
        if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
        if (std::isdigit(c)) return std::string(part);
        return {};
    }
    if ((part[0] == 'F' || part[0] == 'f') && part.size() <= 3) {
        int n = 0;
        for (char c : part.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return {};
            n = n * 10 + (c - '0');
        }
        if (part[1] != '0' && n >= 1 && n <= 24) return "F" + std::to_string(n);
        return {};
    }
    for (std::size_t i = 0; i < kAcceleratorKeys; ++i) {
        if (same_text(part, kNamedKeys[i])) return std::string(kNamedKeys[i]);
    }
    return {};
}

Error unparsable(std::string_view text, std::string_view reason) {
    return error("cannot parse the accelerator \"" + std::string(text) + "\": " + std::string(reason));
}

}  // namespace

std::string_view key_name(NamedKey key) { return kNamedKeys.at(static_cast<std::size_t>(key)); }

std::optional<NamedKey> named_key(std::string_view key) {
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i) {
        if (kNamedKeys[i] == key) return static_cast<NamedKey>(i);
    }
    return std::nullopt;
}

std::optional<KeyName> key_parts(std::string_view key) {
    using Kind = KeyName::Kind;
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        return KeyName{Kind::letter, static_cast<std::uint8_t>(key[0] - 'A')};
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return KeyName{Kind::digit, static_cast<std::uint8_t>(key[0] - '0')};
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        int n = key[1] - '0';
        if (key.size() == 3) {
            if (key[2] < '0' || key[2] > '9') return std::nullopt;
            n = n * 10 + (key[2] - '0');
        }
        if (n <= kFunctionKeyCount) return KeyName{Kind::function, static_cast<std::uint8_t>(n - 1)};
        return std::nullopt;
    }
    if (const auto named = named_key(key)) return KeyName{Kind::named, static_cast<std::uint8_t>(*named)};
    return std::nullopt;
}

std::string key_text(const KeyName& key) {
    switch (key.kind) {
        case KeyName::Kind::letter: return std::string(1, static_cast<char>('A' + key.index));
        case KeyName::Kind::digit: return std::string(1, static_cast<char>('0' + key.index));
        case KeyName::Kind::function: return "F" + std::to_string(key.index + 1);
        case KeyName::Kind::named: return std::string(key_name(static_cast<NamedKey>(key.index)));
    }
    return {};
}

Result<Accelerator> parse_accelerator(std::string_view text) {
    if (text.empty()) return unparsable(text, "it is empty");
    if (text.size() > 64) return error("cannot parse the accelerator: it is longer than 64 bytes");
    Accelerator out;
    std::size_t start = 0;
    while (true) {
        const auto plus = text.find('+', start);
        const std::string_view part = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
        if (part.empty()) return unparsable(text, "a part is empty (write the key + as Plus)");
        if (plus == std::string_view::npos) {
            out.key = key_of(part);
            if (out.key.empty()) {
                if (modifier_of(part) != 0) return unparsable(text, "it has no key after the modifiers");
                return unparsable(text, "unknown key " + std::string(part));
            }
            return out;
        }
        const std::uint8_t modifier = modifier_of(part);
        if (modifier == 0) return unparsable(text, "unknown modifier " + std::string(part));
        if ((out.modifiers & modifier) != 0) return unparsable(text, "the modifier " + std::string(part) + " appears twice");
        out.modifiers |= modifier;
        start = plus + 1;
    }
}

std::string accelerator_text(const Accelerator& accelerator) {
    std::string text;
    if (accelerator.modifiers & Accelerator::Ctrl) text += "Ctrl+";
    if (accelerator.modifiers & Accelerator::Shift) text += "Shift+";
    if (accelerator.modifiers & Accelerator::Alt) text += "Alt+";
    if (accelerator.modifiers & Accelerator::Super) text += "Super+";
    return text + accelerator.key;
}

}  // namespace webshell
