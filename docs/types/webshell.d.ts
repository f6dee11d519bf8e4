// The shell API object the desktop shell defines in every frame.

import type { MenuActivated, MenuCommands } from './menus';
import type { TrayActivated, TrayCommands } from './tray';

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export interface ShellEvent<T = JsonValue> {
  event: string;
  id: number;
  payload: T;
}

export interface UpdateProgress {
  received: number;
  total: number;
  /** 0 to 100; -1 when no total was announced. */
  percent: number;
}

export interface ShellCommands extends MenuCommands, TrayCommands {
  tts_available: { args: Record<string, never>; value: boolean };
  tts_speak: { args: { text: string; lang?: string | null; rate?: number | null }; value: null };
  tts_stop: { args: Record<string, never>; value: null };
  kivro_update_begin: { args: { filename: string; total?: number | null }; value: string };
  kivro_update_chunk: { args: { data: string }; value: number };
  kivro_update_install: { args: Record<string, never>; value: string };
}

export interface WebShell {
  core: {
    /** Resolves with the command's value; rejects with its error text (a string). */
    invoke<K extends keyof ShellCommands>(cmd: K, args?: ShellCommands[K]['args']): Promise<ShellCommands[K]['value']>;
    invoke<T = JsonValue>(cmd: string, args?: { [key: string]: JsonValue } | ArrayBuffer | ArrayBufferView): Promise<T>;
  };
  event: {
    listen(event: 'kivro://update-progress', handler: (e: ShellEvent<UpdateProgress>) => void): Promise<() => Promise<null>>;
    listen(event: 'webshell://menu-activated', handler: (e: ShellEvent<MenuActivated>) => void): Promise<() => Promise<null>>;
    listen(event: 'webshell://tray-activated', handler: (e: ShellEvent<TrayActivated>) => void): Promise<() => Promise<null>>;
    listen<T = JsonValue>(event: string, handler: (e: ShellEvent<T>) => void): Promise<() => Promise<null>>;
    unlisten(event: string, id: number): Promise<null>;
    emit(event: string, payload?: JsonValue): Promise<null>;
  };
}

declare global {
  interface Window {
    readonly __WEBSHELL__?: WebShell;
    readonly __KIVRO_DESKTOP__?: true;
  }
}
