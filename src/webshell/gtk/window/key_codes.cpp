/*
 * Translates between GDK key values and the core's key names, in both directions, and builds on
 * that to convert whole accelerators and key presses. The table for named keys is written once, in
 * the first gdk_key_of, and key_of_gdk searches it backwards. Letters, digits and function keys
 * are computed from offsets, as GDK numbers each of these runs without gaps. pressed_key only
 * gathers the facts of a press; read_key_press decides what they mean.
 */
#include "webshell/gtk/window/key_codes.h"


namespace webshell::gtk {
namespace {

// The switch has no default, so a compiler can warn when a new NamedKey is left out. A value
// outside the enum falls through to GDK_KEY_VoidSymbol.
guint gdk_key_of(NamedKey key) {
    switch (key) {
        case NamedKey::Enter: return GDK_KEY_Return;
        case NamedKey::Escape: return GDK_KEY_Escape;
        case NamedKey::Tab: return GDK_KEY_Tab;
        case NamedKey::Space: return GDK_KEY_space;
        case NamedKey::Backspace: return GDK_KEY_BackSpace;
        case NamedKey::Delete: return GDK_KEY_Delete;
        case NamedKey::Insert: return GDK_KEY_Insert;
        case NamedKey::Home: return GDK_KEY_Home;
        case NamedKey::End: return GDK_KEY_End;
        case NamedKey::PageUp: return GDK_KEY_Page_Up;
        case NamedKey::PageDown: return GDK_KEY_Page_Down;
        case NamedKey::Up: return GDK_KEY_Up;
        case NamedKey::Down: return GDK_KEY_Down;
        case NamedKey::Left: return GDK_KEY_Left;
        case NamedKey::Right: return GDK_KEY_Right;
        case NamedKey::Plus: return GDK_KEY_plus;
        case NamedKey::Minus: return GDK_KEY_minus;
        case NamedKey::Comma: return GDK_KEY_comma;
        case NamedKey::Period: return GDK_KEY_period;
        case NamedKey::Slash: return GDK_KEY_slash;
        case NamedKey::Equal: return GDK_KEY_equal;
        case NamedKey::Semicolon: return GDK_KEY_semicolon;
        case NamedKey::Underscore: return GDK_KEY_underscore;
        case NamedKey::Back: return GDK_KEY_Back;
        case NamedKey::Forward: return GDK_KEY_Forward;
    }
    return GDK_KEY_VoidSymbol;
}

KeyName named(NamedKey key) { return {KeyName::Kind::named, static_cast<std::uint8_t>(key)}; }
KeyName numbered(KeyName::Kind kind, guint index) { return {kind, static_cast<std::uint8_t>(index)}; }

}  // namespace

// The index counts from zero within its kind: letter 2 is "c", digit 7 is "7", function 4 is F5.
// Letters give the lowercase code, the form GTK uses for accelerators.
guint gdk_key_of(const KeyName& key) {
    switch (key.kind) {
        case KeyName::Kind::letter: return GDK_KEY_a + key.index;
        case KeyName::Kind::digit: return GDK_KEY_0 + key.index;
        case KeyName::Kind::function: return GDK_KEY_F1 + key.index;
        case KeyName::Kind::named: return gdk_key_of(static_cast<NamedKey>(key.index));
    }
    return GDK_KEY_VoidSymbol;
}

// Several codes can lead to one key, so going to a KeyName and back may change the code: the
// keypad's 7 comes back as the plain 7. Keys the core has no name for give nullopt.
std::optional<KeyName> key_of_gdk(guint keyval) {
    using Kind = KeyName::Kind;
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return numbered(Kind::letter, keyval - GDK_KEY_a);
    // Shift or Caps Lock yields the capital's code; it is the same key, and Shift is carried
    // separately in the modifiers.
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return numbered(Kind::letter, keyval - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return numbered(Kind::digit, keyval - GDK_KEY_0);
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return numbered(Kind::digit, keyval - GDK_KEY_KP_0);
    // The upper bound is exclusive, so the highest index is kFunctionKeyCount - 1. F5 gives index
    // 4.
    if (keyval >= GDK_KEY_F1 && keyval < GDK_KEY_F1 + kFunctionKeyCount)
        return numbered(Kind::function, keyval - GDK_KEY_F1);
    // The keypad's and shift's second codes for keys the core names once.
    switch (keyval) {
        case GDK_KEY_KP_Enter: return named(NamedKey::Enter);
        case GDK_KEY_KP_Add: return named(NamedKey::Plus);
        case GDK_KEY_KP_Subtract: return named(NamedKey::Minus);
        // Shift+Tab commonly arrives under this code instead of GDK_KEY_Tab.
        case GDK_KEY_ISO_Left_Tab: return named(NamedKey::Tab);
        default: break;
    }
    // Relies on the NamedKey values running from 0 to kNamedKeyCount - 1 without gaps.
    for (int i = 0; i < kNamedKeyCount; ++i) {
        if (gdk_key_of(static_cast<NamedKey>(i)) == keyval) return named(static_cast<NamedKey>(i));
    }
    return std::nullopt;
}

GtkAccelerator gtk_accelerator(const Accelerator& accelerator) {
    GtkAccelerator out;
    // Collected as a plain integer because C++ does not convert the result of combining flags back
    // to the enum by itself.
    unsigned modifiers = 0;
    if (accelerator.modifiers & Accelerator::Ctrl) modifiers |= GDK_CONTROL_MASK;
    if (accelerator.modifiers & Accelerator::Shift) modifiers |= GDK_SHIFT_MASK;
    if (accelerator.modifiers & Accelerator::Alt) modifiers |= GDK_MOD1_MASK;
    if (accelerator.modifiers & Accelerator::Super) modifiers |= GDK_SUPER_MASK;
    out.modifiers = static_cast<GdkModifierType>(modifiers);
    // When key_parts finds no key, `out.key` stays 0 while the modifiers are still filled in.
    if (const auto key = key_parts(accelerator.key)) out.key = gdk_key_of(*key);
    return out;
}

Accelerator pressed_key(const GdkEventKey& event) {
    KeyPress press;
    // The mask drops Caps Lock, Num Lock and the mouse buttons, which would otherwise get in the
    // way of comparing modifiers.
    const guint state = event.state & gtk_accelerator_get_default_mod_mask();
    if (state & GDK_CONTROL_MASK) press.modifiers |= Accelerator::Ctrl;
    if (state & GDK_SHIFT_MASK) press.modifiers |= Accelerator::Shift;
    if (state & GDK_MOD1_MASK) press.modifiers |= Accelerator::Alt;
    if (state & GDK_SUPER_MASK) press.modifiers |= Accelerator::Super;
    press.key = key_of_gdk(event.keyval);
    // Runs only if read_key_press asks for it. It holds `event` by reference, so it must not be
    // kept beyond this function.
    press.on_first_layout = [&event]() -> std::optional<KeyName> {
        guint first_layout_key = 0;
        GdkDisplay* display =
            event.window != nullptr ? gdk_window_get_display(event.window) : gdk_display_get_default();
        GdkKeymap* keymap = display != nullptr ? gdk_keymap_get_for_display(display) : nullptr;
        // The 0 selects the first layout group whatever layout is active. With US first and
        // Russian active, the C key arrives as a Cyrillic letter that key_of_gdk does not know,
        // while this translation gives "c".
        if (keymap == nullptr || !gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode,
                                                                      static_cast<GdkModifierType>(event.state), 0,
                                                                      &first_layout_key, nullptr, nullptr, nullptr))
            return std::nullopt;
        return key_of_gdk(first_layout_key);
    };
    return read_key_press(press);
}

}  // namespace webshell::gtk
