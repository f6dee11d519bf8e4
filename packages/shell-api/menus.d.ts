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

/**
 * Menus and items of the calling view. Errors besides the argument reader's
 * are listed in docs/page-api.md, "Menus"; the common ones: "resource N does
 * not exist", "resource N is not a menu or menu item".
 */
export interface MenuCommands {
  /** A new menu (what a menu bar, a pop-up or a tray icon shows), holding `items` in order. */
  'menu.create_menu': { args: { items?: Rid[] | null }; value: Rid };
  /** A new item of `kind`; a submenu may hold `items` at once. A separator takes no text, icon or accelerator. */
  'menu.create_item': { args: { kind: MenuItemKind; items?: Rid[] | null } & ItemFields & IconArgs; value: Rid };
  /** Everything about a menu or an item. */
  'menu.describe': { args: { rid: Rid }; value: MenuNodeInfo };
  /** The numbers of the items of a menu or submenu, in order. */
  'menu.items': { args: { rid: Rid }; value: Rid[] };
  /** The first item below `rid`, depth first, whose `id` is `id`; or null. */
  'menu.find': { args: { rid: Rid; id: string }; value: Rid | null };
  /** Puts `item` at the end of `menu` ("menu item N is already in menu M"). */
  'menu.append': { args: { menu: Rid; item: Rid }; value: null };
  /** Puts `item` at the start of `menu`. */
  'menu.prepend': { args: { menu: Rid; item: Rid }; value: null };
  /** Puts `item` into `menu` at `position`, 0 to the number of items. */
  'menu.insert': { args: { menu: Rid; item: Rid; position: number }; value: null };
  /** Takes `item` out of `menu` ("menu item N is not in menu M"); the item lives on. */
  'menu.remove': { args: { menu: Rid; item: Rid }; value: null };
  /** Takes the item at `position` out of `menu`; answers the item's number. */
  'menu.remove_at': { args: { menu: Rid; position: number }; value: Rid };
  /** Takes every item out of `menu`. */
  'menu.clear': { args: { menu: Rid }; value: null };
  /** The item's text, with its mnemonic underscore. */
  'menu.set_text': { args: { rid: Rid; text: string }; value: null };
  /** The item's icon; neither `icon` nor `image` takes the icon away. */
  'menu.set_icon': { args: { rid: Rid } & IconArgs; value: null };
  /** The item's accelerator; absent or null takes it away. */
  'menu.set_accelerator': { args: { rid: Rid; accelerator?: Accelerator | null }; value: null };
  /** Enables the item, or greys it out so that it does nothing. */
  'menu.set_enabled': { args: { rid: Rid; enabled: boolean }; value: null };
  /** Sets a check item's mark ("only a check item has a check mark"). */
  'menu.set_checked': { args: { rid: Rid; checked: boolean }; value: null };
  /** Changes several fields of an item at once; every change is checked before any is made. */
  'menu.update': { args: { rid: Rid } & ItemFields & IconArgs; value: null };
  /**
   * Shows a menu or submenu as a pop-up at (x, y), the view's CSS pixels from
   * its top left, or at the pointer without them; resolves once it is shown.
   */
  'menu.popup': { args: { rid: Rid; x?: number | null; y?: number | null } & WindowArg; value: null };
  /** Makes a menu the window's menu bar, above the page. */
  'menu.set_window_menu': { args: { rid: Rid } & WindowArg; value: null };
  /** The number of the window's menu bar; null for none, or for a bar of another view. */
  'menu.window_menu': { args: WindowArg; value: Rid | null };
  /** Takes the window's menu bar away; the page gets the height back. */
  'menu.remove_window_menu': { args: WindowArg; value: null };
  /** The application's menu: on Linux, the menu bar of the main window. */
  'menu.set_app_menu': { args: { rid: Rid }; value: null };
}
