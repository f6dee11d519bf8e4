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

export interface TrayCommands {
  /** `id`: 1 to 64 letters, digits, '-', '_' or '.', unique in the process. */
  'tray.create': { args: { id: string } & TrayOptions & IconArgs; value: Rid };
  'tray.find': { args: { id: string }; value: Rid | null };
  'tray.list': { args: Record<string, never>; value: string[] };
  'tray.describe': { args: { rid: Rid }; value: TrayIconInfo };
  'tray.remove': { args: { rid: Rid }; value: null };
  /** Neither `icon` nor `image` shows no icon. */
  'tray.set_icon': { args: { rid: Rid } & IconArgs; value: null };
  'tray.set_tooltip': { args: { rid: Rid; tooltip: string }; value: null };
  'tray.set_title': { args: { rid: Rid; title: string }; value: null };
  /** Absent or null takes the menu away. */
  'tray.set_menu': { args: { rid: Rid; menu?: Rid | null }; value: null };
  'tray.set_visible': { args: { rid: Rid; visible: boolean }; value: null };
  'tray.set_attention': { args: { rid: Rid; attention: boolean }; value: null };
  'tray.set_click_opens_menu': { args: { rid: Rid; opensMenu: boolean }; value: null };
}
