// The tray commands of the shell API: icons in the desktop's tray, numbered
// resources of the calling web view with a process-wide id. See
// ../page-api.md, "Tray icons".

import type { IconArgs, Rid } from './menus';

export interface TrayOptions {
  title?: string | null;
  tooltip?: string | null;
  /** A menu's number (from menu.create_menu). */
  menu?: Rid | null;
  visible?: boolean | null;
  attention?: boolean | null;
  /** A primary click opens the menu instead of reaching the page. */
  opensMenu?: boolean | null;
}

export interface TrayIconInfo {
  rid: Rid;
  id: string;
  icon: { name: string } | { image: Rid } | null;
  title: string;
  tooltip: string;
  menu: Rid | null;
  visible: boolean;
  attention: boolean;
  clickOpensMenu: boolean;
}

export interface TrayActivated {
  id: string;
  rid: Rid;
  action: 'primary' | 'secondary' | 'context';
  /** Where the desktop says the click was, on the screen. */
  x: number;
  y: number;
}

/**
 * Icons in the desktop's tray, of the calling view. Errors besides the
 * argument reader's are listed in docs/page-api.md, "Tray icons".
 */
export interface TrayCommands {
  /**
   * Puts a new icon into the tray. `id`: 1 to 64 letters, digits, '-', '_'
   * or '.', unique in the process. Rejects with "tray icons need a
   * status-notifier host, and this desktop has none" where there is no tray.
   */
  'tray.create': { args: { id: string } & TrayOptions & IconArgs; value: Rid };
  /** The number of this view's icon with that `id`, or null. */
  'tray.find': { args: { id: string }; value: Rid | null };
  /** The ids of this view's icons. */
  'tray.list': { args: Record<string, never>; value: string[] };
  /** Everything about an icon. */
  'tray.describe': { args: { rid: Rid }; value: TrayIconInfo };
  /** Takes the icon out of the tray; its id is free again. */
  'tray.remove': { args: { rid: Rid }; value: null };
  /** The icon's picture; neither `icon` nor `image` shows no picture. */
  'tray.set_icon': { args: { rid: Rid } & IconArgs; value: null };
  /** The text shown when the pointer rests on the icon. */
  'tray.set_tooltip': { args: { rid: Rid; tooltip: string }; value: null };
  /** The icon's title, which some trays show beside it. */
  'tray.set_title': { args: { rid: Rid; title: string }; value: null };
  /** The icon's menu (a menu's number); absent or null takes the menu away. */
  'tray.set_menu': { args: { rid: Rid; menu?: Rid | null }; value: null };
  /** Shows or hides the icon. */
  'tray.set_visible': { args: { rid: Rid; visible: boolean }; value: null };
  /** Asks the user to look at the icon, the tray's own way. */
  'tray.set_attention': { args: { rid: Rid; attention: boolean }; value: null };
  /** Whether a primary click opens the menu instead of reaching the page. */
  'tray.set_click_opens_menu': { args: { rid: Rid; opensMenu: boolean }; value: null };
}
