// The shell API object the desktop shell defines in every frame, typed per
// command and per event: a call with a wrong argument key or type, one that
// reads its answer as the wrong type, or a misspelt name of one of the
// shell's events does not compile. See README.md and docs/page-api.md.

import type { MenuActivated, MenuCommands, Rid } from './menus';
import type { TrayActivated, TrayCommands } from './tray';

export * from './menus';
export * from './tray';

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/** No arguments: the call may leave `args` out. */
export type NoArgs = Record<string, never>;

/** What a listener's handler gets for one event. */
export interface ShellEvent<T = JsonValue, N extends string = string> {
  /** The event's name. */
  event: N;
  /** The listener's number in this document. */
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

/** The six commands of the shell: speech and self-update. */
export interface ShellCommands {
  /**
   * Whether the system's speech client (`spd-say`, speech-dispatcher) is
   * there. Asked once per run of the shell; later calls give the same answer.
   */
  tts_available: { args: NoArgs; value: boolean };
  /**
   * Speaks the first 400 Unicode characters of `text`, cancelling what is
   * being said; a blank text says nothing. `lang` is used up to its first
   * `-` or `_` (`fa-IR` asks for `fa`); without it the client's default voice
   * speaks. `rate` is held to 0.1..2, 1 (normal speed) when absent.
   * Rejects with "no tts backend" without a speech client, or with the
   * system's text when the client cannot be started.
   */
  tts_speak: { args: { text: string; lang?: string | null; rate?: number | null }; value: null };
  /** Cancels what is being said; never fails, also without a speech client. */
  tts_stop: { args: NoArgs; value: null };
  /**
   * Starts an update session for an installer called `filename` of `total`
   * bytes (when known), replacing any earlier session and its file; answers
   * the path of the new, empty installer file. Errors: "bad installer name",
   * "unsupported installer kind", "state poisoned", "update already
   * installed", update-directory and file-system texts.
   */
  kivro_update_begin: { args: { filename: string; total?: number | null }; value: string };
  /**
   * Appends one piece of the installer, `data` in base64, in file order;
   * answers the bytes received so far, after a "kivro://update-progress"
   * event. A failed chunk leaves the file as it was: send it again. Errors:
   * "bad base64", "no download in progress", "chunk exceeds total",
   * "installer file was replaced", "state poisoned", "update already
   * installed", file-system texts.
   */
  kivro_update_chunk: { args: { data: string }; value: number };
  /**
   * Checks the received installer's size and signature, moves it into a
   * read-only hand-off directory of its own and starts it; answers that
   * path, and the shell exits 900 ms later. Errors: "no download in
   * progress", "incomplete download", "size mismatch", "installer signature
   * failed verification: …", "state poisoned", "update already installed",
   * the system's text.
   */
  kivro_update_install: { args: NoArgs; value: string };
}

/** What the application is; fixed when the shell is built. */
export interface AppCommands {
  /** The product's name, "Kivro-videoedit". */
  'app.name': { args: NoArgs; value: string };
  /** The shell's version, e.g. "1.1.0": the version of this package too. */
  'app.version': { args: NoArgs; value: string };
  /** The application identifier, "io.kivro.desktop.videoedit". */
  'app.identifier': { args: NoArgs; value: string };
  /** Always null: the shell cannot know which package format installed it. */
  'app.package_kind': { args: NoArgs; value: string | null };
  /** The version of the webview layer under the shell, not of the shell; it says nothing about the commands. */
  'app.shell_version': { args: NoArgs; value: string };
  /** Always true: pages may open child windows. */
  'app.supports_multiple_windows': { args: NoArgs; value: boolean };
  /** The same as `event.listen`. */
  'app.add_listener': { args: { event: string; handler: number }; value: number };
  /** The same as `event.unlisten`. */
  'app.remove_listener': { args: { event: string; handler: number }; value: null };
}

/**
 * The commands under the API object's `event` functions, which are the way to
 * use them: `WebShell['event']` keeps the handlers and types the names.
 */
export interface EventCommands {
  /** Sends `payload` (null when left out) to every listener of `event` in every window. */
  'event.emit': { args: { event: string; payload?: JsonValue }; value: null };
  /** Sends `payload` to the listeners of `event` in the window labelled `target` only; nothing for an unknown label. */
  'event.emit_to': { args: { target: string; event: string; payload?: JsonValue }; value: null };
  /** Registers handler number `handler` of the calling view for `event`; answers that number. The page keeps the handler. */
  'event.listen': { args: { event: string; handler: number }; value: number };
  /** Unregisters handler number `handler` of `event`; null also when there was none. */
  'event.unlisten': { args: { event: string; handler: number }; value: null };
}

/** POSIX-style paths as text; nothing touches the file system. */
export interface PathCommands {
  /** `.` and empty parts dropped, `..` applied (it stays at `/`), no trailing slash; "." for nothing. */
  'path.normalize': { args: { path: string }; value: string };
  /** The non-empty parts joined with `/`, normalised. */
  'path.join': { args: { paths: string[] }; value: string };
  /** The last part ("" for "/"), without `ext` when something is left. */
  'path.basename': { args: { path: string; ext?: string | null }; value: string };
  /** The parent: "/" for "/", "." for a bare name. */
  'path.dirname': { args: { path: string }; value: string };
  /** From the last dot of the last part; "" for none or a leading dot. */
  'path.extname': { args: { path: string }; value: string };
  /** Whether `path` starts with "/". */
  'path.is_absolute': { args: { path: string }; value: boolean };
  /**
   * An absolute `path` normalised, or a relative one joined onto `base`,
   * which must be absolute ("cannot resolve the relative path P without an
   * absolute base").
   */
  'path.resolve': { args: { path: string; base?: string | null }; value: string };
  /**
   * The user's or the application's folder `directory`, with the relative
   * `path` joined on. Errors: "directory NAME is not available", "path P is
   * not relative".
   */
  'path.resolve_directory': { args: { directory: DirectoryName; path?: string | null }; value: string };
}

export type DirectoryName =
  | 'home' | 'temp' | 'cache' | 'config' | 'data' | 'download' | 'document' | 'picture' | 'video' | 'audio'
  | 'desktop' | 'public' | 'template' | 'app_config' | 'app_data' | 'app_local_data' | 'app_cache' | 'app_log';

/**
 * Images are numbered resources of the calling view: another view cannot
 * reach them and a new document frees them. At most 16384 pixels a side and
 * 64 Mi pixels ("image of WxH is too large").
 */
export interface ImageCommands {
  /** An image from its pixels. `rgba`: 8 bits each of red, green, blue, alpha, rows from the top. */
  'image.new': { args: { rgba: number[]; width: number; height: number }; value: Rid };
  /** An image from a PNG or JPEG file's bytes (at most 64 MiB), as an array or as the raw bytes payload. */
  'image.from_bytes': { args: { bytes: number[] } | BytesPayload; value: Rid };
  /**
   * An image from a PNG or JPEG file inside the application's own
   * `app_config`, `app_data` or `app_cache` folders ("image path P is outside
   * the application's folders").
   */
  'image.from_path': { args: { path: string }; value: Rid };
  /** The image's pixels, 8 bits each of red, green, blue, alpha, rows from the top. */
  'image.rgba': { args: { rid: Rid }; value: number[] };
  /** The image's width and height in pixels. */
  'image.size': { args: { rid: Rid }; value: Size };
  /**
   * Frees an image, a menu, a menu item or a tray icon of the calling view
   * ("resource N does not exist" for an unknown number).
   */
  'resources.close': { args: { rid: Rid }; value: null };
}

/** A query of the window or view `label` (the caller's own by default). */
type WindowQuery<V> = { args: LabelArg; value: V };

/**
 * Windows by label; sizes and positions in physical pixels. Each command but
 * `window.list` answers "window not found" for a label with no window.
 */
export interface WindowCommands {
  /** The labels of all windows. */
  'window.list': { args: NoArgs; value: string[] };
  /** The window's title. */
  'window.title': WindowQuery<string>;
  /** Physical pixels per CSS pixel. */
  'window.scale_factor': WindowQuery<number>;
  /** "dark" when GTK prefers a dark theme or the theme's name ends in "-dark" or ":dark". */
  'window.theme': WindowQuery<'light' | 'dark'>;
  /** Where the client area is on the screen. */
  'window.inner_position': WindowQuery<Position>;
  /** Where the window manager's frame is on the screen. */
  'window.outer_position': WindowQuery<Position>;
  /** The client area's size. */
  'window.inner_size': WindowQuery<Size>;
  /** The size with the window manager's frame. */
  'window.outer_size': WindowQuery<Size>;
  /** The pointer on the screen, or null when the display has no pointer. */
  'window.cursor_position': WindowQuery<Position | null>;
  /** The monitor the window is on, or null. */
  'window.current_monitor': WindowQuery<Monitor | null>;
  /** The desktop's primary monitor, or null. */
  'window.primary_monitor': WindowQuery<Monitor | null>;
  /** Every monitor of the display. */
  'window.available_monitors': WindowQuery<Monitor[]>;
  /** The monitor at the screen point (`x`, `y`), physical pixels; null for a point outside every monitor. */
  'window.monitor_from_point': { args: { x: number; y: number } & LabelArg; value: Monitor | null };
  /** Whether the window is maximized. */
  'window.is_maximized': WindowQuery<boolean>;
  /** Whether the window is minimized. */
  'window.is_minimized': WindowQuery<boolean>;
  /** Whether the window is full screen. */
  'window.is_fullscreen': WindowQuery<boolean>;
  /** Whether the window has the keyboard focus. */
  'window.is_focused': WindowQuery<boolean>;
  /** Whether the window manager draws a frame around it. */
  'window.is_decorated': WindowQuery<boolean>;
  /** Whether the user may resize it. */
  'window.is_resizable': WindowQuery<boolean>;
  /** Whether it can be maximized: a resizable window. */
  'window.is_maximizable': WindowQuery<boolean>;
  /** Whether it can be minimized: a normal top-level window. */
  'window.is_minimizable': WindowQuery<boolean>;
  /** Whether the user may close it. */
  'window.is_closable': WindowQuery<boolean>;
  /** Whether it is shown. */
  'window.is_visible': WindowQuery<boolean>;
  /** Whether it takes input. */
  'window.is_enabled': WindowQuery<boolean>;
  /** Whether it is kept above other windows. */
  'window.is_always_on_top': WindowQuery<boolean>;
  /** Whether it shows on every workspace. */
  'window.is_on_all_workspaces': WindowQuery<boolean>;
  /** Whether the taskbar lists it. */
  'window.is_in_taskbar': WindowQuery<boolean>;
  /** Maximizes the window, or restores a maximized one: the only change a page can make to a window. */
  'window.toggle_maximize': WindowQuery<null>;
}

/** The web view of each window, which has the window's label ("webview not found" for an unknown one). */
export interface WebviewCommands {
  /** Every view with the label of its window. */
  'webview.list': { args: NoArgs; value: { label: string; windowLabel: string }[] };
  /** Where the view sits inside its window (below a menu bar, for one). */
  'webview.position': WindowQuery<Position>;
  /** The view's size. */
  'webview.size': WindowQuery<Size>;
  /**
   * Opens or closes the engine's inspector. Only a build for panel
   * developers has one; the shipped shell answers "developer tools are not
   * enabled in this web view".
   */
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
  /** After each `kivro_update_chunk`, to every window, before that chunk's answer. */
  'kivro://update-progress': UpdateProgress;
  /** A click on a menu item or its accelerator, to the view that made the item. */
  'webshell://menu-activated': MenuActivated;
  /** A click on a tray icon, to the view that made the icon. */
  'webshell://tray-activated': TrayActivated;
}

/**
 * A page's own events and their payloads, for the page to declare:
 *
 *     declare module '@kivro/shell-api' {
 *       interface PageEvents { 'document-saved': { path: string } }
 *     }
 *
 * A declared name's payload is then checked on `emit` and typed in `listen`;
 * an undeclared one carries any JSON value.
 */
export interface PageEvents {}

/** The schemes of the shell's own event names. */
export type ShellEventScheme = 'kivro' | 'webshell';

/**
 * A page's own event name: any name outside the shell's schemes, so that a
 * misspelt name of the shell's, such as 'webshell://menu-activatd', does not
 * compile.
 */
export type PageEventName<N extends string> = N extends `${ShellEventScheme}://${string}` ? never : N;

/** A name a page may listen to: one of the shell's events, or a page's own. */
export type EventName<N extends string> = N extends keyof ShellEvents ? N : PageEventName<N>;

/** The payload of the event called N. */
export type EventPayload<N extends string> = N extends keyof ShellEvents
  ? ShellEvents[N]
  : N extends keyof PageEvents
    ? PageEvents[N]
    : JsonValue;

/** A command whose arguments are all optional may be called without them. */
type ArgsParameter<K extends CommandName> = {} extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];

/** A declared page event's payload must be given; any other may be left out (null). */
type PayloadParameter<N extends string> = N extends keyof PageEvents
  ? [payload: PageEvents[N]]
  : [payload?: JsonValue];

/** Unregisters the listener; resolves with null. */
export type Unlisten = () => Promise<null>;

/** `window.__WEBSHELL__`: frozen, not enumerable, in every frame before its first script. */
export interface WebShell {
  core: {
    /**
     * Calls a command. Resolves with its value; rejects with its error text
     * (a string), e.g. "command NAME is not allowed for this page".
     */
    invoke<K extends CommandName>(cmd: K, ...args: ArgsParameter<K>): Promise<ValueOf<K>>;
  };
  /**
   * Events. Listeners are per document and live in the top frame of each
   * window; an event reaches every listening window once, in the order of
   * emission.
   */
  event: {
    /**
     * Registers `handler` for events called `event`; resolves with the
     * function that unregisters it. Rejects with the shell's refusal, and
     * then drops the handler.
     */
    listen<N extends string>(event: N & EventName<N>,
                             handler: (e: ShellEvent<EventPayload<N>, N>) => void): Promise<Unlisten>;
    /** Unregisters listener `id` (a `ShellEvent`'s `id`) of `event`; null. */
    unlisten<N extends string>(event: N & EventName<N>, id: number): Promise<null>;
    /**
     * Sends `payload` (null when left out) to every listener of the page's
     * own event `event` in every window. The shell's events come from the
     * shell only.
     */
    emit<N extends string>(event: N & PageEventName<N>, ...payload: PayloadParameter<N>): Promise<null>;
  };
}

declare global {
  interface Window {
    readonly __WEBSHELL__?: WebShell;
    /** Set by the desktop bridge script in the main window's top document. */
    readonly __KIVRO_DESKTOP__?: true;
  }
}
