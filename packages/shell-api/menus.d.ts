// The menu commands of the shell API: menus and items are numbered resources
// of the calling web view. See ../page-api.md, "Menus".

/** The number of a menu, an item or an image of the calling view. */
export type Rid = number;

export type MenuItemKind = 'item' | 'check' | 'separator' | 'submenu';

/** "Ctrl+S", "Ctrl+Shift+Z", "Alt+F4", "Delete", ... */
export type Accelerator = string;

/** A themed icon's name, or an image of the image commands; not both. */
export type IconArgs = { icon?: string | null; image?: never } | { image?: Rid | null; icon?: never };

export interface ItemFields {
  id?: string | null;
  /** An underscore marks the mnemonic letter; "__" is an underscore. */
  text?: string | null;
  accelerator?: Accelerator | null;
  enabled?: boolean | null;
  /** Check items only. */
  checked?: boolean | null;
}

export interface MenuNodeInfo {
  rid: Rid;
  kind: MenuItemKind | 'menu';
  id: string | null;
  text: string;
  icon: { name: string } | { image: Rid } | null;
  /** In the form "Ctrl+Shift+Alt+Super+KEY". */
  accelerator: Accelerator | null;
  enabled: boolean;
  checked: boolean;
  items: Rid[];
}

export interface MenuActivated {
  id: string | null;
  rid: Rid;
  /** The new state of a check item; null for other items. */
  checked: boolean | null;
  source: 'menubar' | 'popup' | 'tray';
}

/** An optional window label; the caller's own window by default. */
export interface WindowArg {
  label?: string | null;
}

export interface MenuCommands {
  'menu.create_menu': { args: { items?: Rid[] | null }; value: Rid };
  'menu.create_item': { args: { kind: MenuItemKind; items?: Rid[] | null } & ItemFields & IconArgs; value: Rid };
  'menu.describe': { args: { rid: Rid }; value: MenuNodeInfo };
  'menu.items': { args: { rid: Rid }; value: Rid[] };
  'menu.find': { args: { rid: Rid; id: string }; value: Rid | null };
  'menu.append': { args: { menu: Rid; item: Rid }; value: null };
  'menu.prepend': { args: { menu: Rid; item: Rid }; value: null };
  'menu.insert': { args: { menu: Rid; item: Rid; position: number }; value: null };
  'menu.remove': { args: { menu: Rid; item: Rid }; value: null };
  /** The number of the item taken out. */
  'menu.remove_at': { args: { menu: Rid; position: number }; value: Rid };
  'menu.clear': { args: { menu: Rid }; value: null };
  'menu.set_text': { args: { rid: Rid; text: string }; value: null };
  /** Neither `icon` nor `image` takes the icon away. */
  'menu.set_icon': { args: { rid: Rid } & IconArgs; value: null };
  /** Absent or null takes the accelerator away. */
  'menu.set_accelerator': { args: { rid: Rid; accelerator?: Accelerator | null }; value: null };
  'menu.set_enabled': { args: { rid: Rid; enabled: boolean }; value: null };
  'menu.set_checked': { args: { rid: Rid; checked: boolean }; value: null };
  /** Every change is checked before any is made. */
  'menu.update': { args: { rid: Rid } & ItemFields & IconArgs; value: null };
  /** At (x, y) in the view's CSS pixels, or at the pointer without them. */
  'menu.popup': { args: { rid: Rid; x?: number | null; y?: number | null } & WindowArg; value: null };
  'menu.set_window_menu': { args: { rid: Rid } & WindowArg; value: null };
  'menu.window_menu': { args: WindowArg; value: Rid | null };
  'menu.remove_window_menu': { args: WindowArg; value: null };
  /** On Linux the application's menu is the main window's menu bar. */
  'menu.set_app_menu': { args: { rid: Rid }; value: null };
}
