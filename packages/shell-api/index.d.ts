// The shell API object the desktop shell defines in every frame, typed per
// command: a call with a wrong argument key or type, or that reads its answer
// as the wrong type, does not compile. See docs/page-api.md.

import type { MenuActivated, MenuCommands, Rid } from './menus';
import type { TrayActivated, TrayCommands } from './tray';

export * from './menus';
export * from './tray';

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/** No arguments: the call may leave `args` out. */
export type NoArgs = Record<string, never>;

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

/** Physical pixels. */
export interface Position {
  x: number;
  y: number;
}

/** Physical pixels. */
export interface Size {
  width: number;
  height: number;
}

export interface Monitor {
  /** The monitor's model, or null. */
  name: string | null;
  position: Position;
  size: Size;
  scaleFactor: number;
}

/** An optional label; the calling window or view by default. */
export interface LabelArg {
  label?: string | null;
}

/** Raw bytes, sent as the call's bytes payload in place of named arguments. */
export type BytesPayload = ArrayBuffer | ArrayBufferView;

/** The six commands of the shell. */
export interface ShellCommands {
  tts_available: { args: NoArgs; value: boolean };
  /** The first 400 Unicode characters of `text` are spoken; `rate` is held to 0.1..2, 1 when absent. */
  tts_speak: { args: { text: string; lang?: string | null; rate?: number | null }; value: null };
  tts_stop: { args: NoArgs; value: null };
  /** The installer's path. */
  kivro_update_begin: { args: { filename: string; total?: number | null }; value: string };
  /** `data`: base64. The bytes received so far. */
  kivro_update_chunk: { args: { data: string }; value: number };
  /** The installer's path in its hand-off directory; the shell exits soon after. */
  kivro_update_install: { args: NoArgs; value: string };
}

export interface AppCommands {
  'app.name': { args: NoArgs; value: string };
  'app.version': { args: NoArgs; value: string };
  'app.identifier': { args: NoArgs; value: string };
  /** The shell cannot know which package format installed it. */
  'app.package_kind': { args: NoArgs; value: string | null };
  'app.shell_version': { args: NoArgs; value: string };
  'app.supports_multiple_windows': { args: NoArgs; value: boolean };
  'app.add_listener': { args: { event: string; handler: number }; value: number };
  'app.remove_listener': { args: { event: string; handler: number }; value: null };
}

export interface EventCommands {
  'event.emit': { args: { event: string; payload?: JsonValue }; value: null };
  /** `target`: a window's label. */
  'event.emit_to': { args: { target: string; event: string; payload?: JsonValue }; value: null };
  /** The page keeps the handler; the shell knows its number. */
  'event.listen': { args: { event: string; handler: number }; value: number };
  'event.unlisten': { args: { event: string; handler: number }; value: null };
}

/** POSIX-style paths as text; nothing touches the file system. */
export interface PathCommands {
  'path.normalize': { args: { path: string }; value: string };
  'path.join': { args: { paths: string[] }; value: string };
  'path.basename': { args: { path: string; ext?: string | null }; value: string };
  'path.dirname': { args: { path: string }; value: string };
  'path.extname': { args: { path: string }; value: string };
  'path.is_absolute': { args: { path: string }; value: boolean };
  'path.resolve': { args: { path: string; base?: string | null }; value: string };
  'path.resolve_directory': { args: { directory: DirectoryName; path?: string | null }; value: string };
}

export type DirectoryName =
  | 'home' | 'temp' | 'cache' | 'config' | 'data' | 'download' | 'document' | 'picture' | 'video' | 'audio'
  | 'desktop' | 'public' | 'template' | 'app_config' | 'app_data' | 'app_local_data' | 'app_cache' | 'app_log';

/** Images are numbered resources of the calling view. */
export interface ImageCommands {
  /** `rgba`: 8 bits each of red, green, blue, alpha, rows from the top. */
  'image.new': { args: { rgba: number[]; width: number; height: number }; value: Rid };
  /** PNG or JPEG, as an array of bytes or as the raw bytes payload. */
  'image.from_bytes': { args: { bytes: number[] } | BytesPayload; value: Rid };
  'image.from_path': { args: { path: string }; value: Rid };
  'image.rgba': { args: { rid: Rid }; value: number[] };
  'image.size': { args: { rid: Rid }; value: Size };
  'resources.close': { args: { rid: Rid }; value: null };
}

type WindowQuery<V> = { args: LabelArg; value: V };

export interface WindowCommands {
  'window.list': { args: NoArgs; value: string[] };
  'window.title': WindowQuery<string>;
  'window.scale_factor': WindowQuery<number>;
  'window.theme': WindowQuery<'light' | 'dark'>;
  'window.inner_position': WindowQuery<Position>;
  'window.outer_position': WindowQuery<Position>;
  'window.inner_size': WindowQuery<Size>;
  'window.outer_size': WindowQuery<Size>;
  'window.cursor_position': WindowQuery<Position | null>;
  'window.current_monitor': WindowQuery<Monitor | null>;
  'window.primary_monitor': WindowQuery<Monitor | null>;
  'window.available_monitors': WindowQuery<Monitor[]>;
  /** Null for a point outside every monitor. */
  'window.monitor_from_point': { args: { x: number; y: number } & LabelArg; value: Monitor | null };
  'window.is_maximized': WindowQuery<boolean>;
  'window.is_minimized': WindowQuery<boolean>;
  'window.is_fullscreen': WindowQuery<boolean>;
  'window.is_focused': WindowQuery<boolean>;
  'window.is_decorated': WindowQuery<boolean>;
  'window.is_resizable': WindowQuery<boolean>;
  'window.is_maximizable': WindowQuery<boolean>;
  'window.is_minimizable': WindowQuery<boolean>;
  'window.is_closable': WindowQuery<boolean>;
  'window.is_visible': WindowQuery<boolean>;
  'window.is_enabled': WindowQuery<boolean>;
  'window.is_always_on_top': WindowQuery<boolean>;
  'window.is_on_all_workspaces': WindowQuery<boolean>;
  'window.is_in_taskbar': WindowQuery<boolean>;
  'window.toggle_maximize': WindowQuery<null>;
}

export interface WebviewCommands {
  'webview.list': { args: NoArgs; value: { label: string; windowLabel: string }[] };
  'webview.position': WindowQuery<Position>;
  'webview.size': WindowQuery<Size>;
  'webview.toggle_devtools': WindowQuery<null>;
}

/** Every command a page can call, by name. */
export interface Commands
  extends ShellCommands,
    AppCommands,
    EventCommands,
    PathCommands,
    ImageCommands,
    WindowCommands,
    WebviewCommands,
    MenuCommands,
    TrayCommands {}

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]['args'];
export type ValueOf<K extends CommandName> = Commands[K]['value'];

/** The events the shell itself sends, with their payloads. */
export interface ShellEvents {
  'kivro://update-progress': UpdateProgress;
  'webshell://menu-activated': MenuActivated;
  'webshell://tray-activated': TrayActivated;
}

/** A command whose arguments are all optional may be called without them. */
type ArgsParameter<K extends CommandName> = {} extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];

export type Unlisten = () => Promise<null>;

export interface WebShell {
  core: {
    /** Resolves with the command's value; rejects with its error text (a string). */
    invoke<K extends CommandName>(cmd: K, ...args: ArgsParameter<K>): Promise<ValueOf<K>>;
  };
  event: {
    listen<E extends keyof ShellEvents>(event: E, handler: (e: ShellEvent<ShellEvents[E]>) => void): Promise<Unlisten>;
    listen<T = JsonValue>(event: string, handler: (e: ShellEvent<T>) => void): Promise<Unlisten>;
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
