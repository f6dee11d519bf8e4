// A panel's use of the typed shell API, compiled with tsc: the calls below
// must compile, and every line marked @ts-expect-error must not (tsc fails
// on a marked line that compiles).
import type { MenuActivated, Monitor, Rid, ShellEvent, Size, WebShell } from '@kivro/shell-api';

declare const shell: WebShell;

// A panel declares its own events' payloads.
declare module '@kivro/shell-api' {
  interface PageEvents {
    'document-saved': { path: string };
  }
}

export async function rightUse(): Promise<void> {
  const version: string = await shell.core.invoke('app.version');
  const many: boolean = await shell.core.invoke('app.supports_multiple_windows', {});
  const size: Size = await shell.core.invoke('window.inner_size', { label: 'main' });
  const own: Size = await shell.core.invoke('window.inner_size');
  const at: Monitor | null = await shell.core.invoke('window.monitor_from_point', { x: 10, y: 20 });
  const joined: string = await shell.core.invoke('path.join', { paths: ['a', 'b'] });
  const dir: string = await shell.core.invoke('path.resolve_directory', { directory: 'app_data', path: 'logs' });
  const image: Rid = await shell.core.invoke('image.from_bytes', new Uint8Array([1, 2]));
  const path: string = await shell.core.invoke('kivro_update_begin', { filename: 'a.deb', total: 10 });
  const received: number = await shell.core.invoke('kivro_update_chunk', { data: 'AAAA' });
  await shell.core.invoke('tts_speak', { text: 'سلام', lang: 'fa-IR' });
  const item: Rid = await shell.core.invoke('menu.create_item', { kind: 'check', id: 'wrap', text: '_Wrap' });
  await shell.core.invoke('tray.create', { id: 'main', icon: 'document-save', menu: item });
  const unlisten = await shell.event.listen('kivro://update-progress', (e) => {
    const percent: number = e.payload.percent;
    void percent;
  });
  await unlisten();
  await shell.event.listen('webshell://menu-activated', (e: ShellEvent<MenuActivated>) => {
    const checked: boolean | null = e.payload.checked;
    void checked;
  });
  await shell.event.listen('webshell://tray-activated', (e) => {
    const action: 'primary' | 'secondary' | 'context' = e.payload.action;
    void action;
  });
  await shell.event.emit('saved', { at: version });
  await shell.event.emit('ping');
  await shell.event.emit('document-saved', { path: '/tmp/a.kve' });
  const off = await shell.event.listen('document-saved', (e) => {
    const saved: string = e.payload.path;
    void saved;
  });
  await off();
  const name: string = 'any-' + version;
  await shell.event.listen(name, (e) => void e.payload);
  await shell.event.unlisten('kivro://update-progress', 1);
  void [many, size, own, at, joined, dir, image, path, received];
}

export async function wrongUse(): Promise<void> {
  // @ts-expect-error an unknown command
  await shell.core.invoke('window.set_title', { title: 'x' });
  // @ts-expect-error the old spelling of a built-in
  await shell.core.invoke('plugin:app|version');
  // @ts-expect-error a wrong argument key
  await shell.core.invoke('window.inner_size', { lable: 'main' });
  // @ts-expect-error a required argument left out
  await shell.core.invoke('path.join', {});
  // @ts-expect-error arguments left out altogether
  await shell.core.invoke('kivro_update_chunk');
  // @ts-expect-error a wrong argument type
  await shell.core.invoke('kivro_update_begin', { filename: 'a.deb', total: '10' });
  // @ts-expect-error arguments to a command that takes none
  await shell.core.invoke('app.name', { verbose: true });
  // @ts-expect-error a directory the shell does not know
  await shell.core.invoke('path.resolve_directory', { directory: 'music' });
  // @ts-expect-error raw bytes to a command that takes named arguments
  await shell.core.invoke('path.normalize', new Uint8Array([1]));
  // @ts-expect-error an answer read as the wrong type
  const version: number = await shell.core.invoke('app.version');
  // @ts-expect-error a nullable answer read as never null
  const monitor: Monitor = await shell.core.invoke('window.current_monitor');
  // @ts-expect-error a menu item of a kind the shell does not make
  await shell.core.invoke('menu.create_item', { kind: 'radio' });
  // @ts-expect-error both an icon name and an image
  await shell.core.invoke('tray.create', { id: 'main', icon: 'x', image: 3 });
  await shell.event.listen('kivro://update-progress', (e) => {
    // @ts-expect-error a member the progress event does not carry
    const left: number = e.payload.remaining;
    void left;
  });
  // @ts-expect-error a misspelt event of the shell
  await shell.event.listen('webshell://menu-activatd', () => {});
  // @ts-expect-error an event in the shell's scheme that the shell does not send
  await shell.event.listen('kivro://update-finished', () => {});
  // @ts-expect-error unlistening from a misspelt event of the shell
  await shell.event.unlisten('kivro://update-progres', 1);
  // @ts-expect-error a page emitting one of the shell's events
  await shell.event.emit('kivro://update-progress', { received: 1, total: 2, percent: 50 });
  // @ts-expect-error a declared page event's payload of the wrong shape
  await shell.event.emit('document-saved', { file: 'a.kve' });
  // @ts-expect-error a declared page event's payload left out
  await shell.event.emit('document-saved');
  await shell.event.listen('webshell://tray-activated', (e) => {
    // @ts-expect-error a tray click carries no check state
    const checked: boolean = e.payload.checked;
    void checked;
  });
  void [version, monitor];
}
