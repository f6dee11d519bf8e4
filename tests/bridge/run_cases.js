// Runs the desktop bridge script against cases.json in Node. The page is a
// stand-in (a bare global with an event target, URL and postMessage), used
// until the script is driven through the shell's own WebKitGTK window; the
// cases file is the same for both.
//
// usage: node run_cases.js SCRIPT CASES MAKER_DOMAIN
'use strict';

const fs = require('fs');
const vm = require('vm');
const assert = require('assert');

const [scriptPath, casesPath, makerDomain] = process.argv.slice(2);
const PLACEHOLDER = '@KIVRO_MAKER_DOMAIN@';
const source = fs.readFileSync(scriptPath, 'utf8').split(PLACEHOLDER).join(makerDomain);
const cases = JSON.parse(fs.readFileSync(casesPath, 'utf8').split(PLACEHOLDER).join(makerDomain)).cases;

const settle = () => new Promise((resolve) => setImmediate(() => setImmediate(resolve)));

function makePage(pageOrigin, shell) {
  const target = new EventTarget();
  const calls = [];
  const pongs = [];
  const page = {};
  page.window = page;
  page.URL = URL;
  page.origin = pageOrigin;
  page.location = { origin: pageOrigin };
  page.addEventListener = (type, fn) => target.addEventListener(type, fn);
  page.postMessage = (data, targetOrigin) => {
    pongs.push({ to: 'window', target_origin: targetOrigin, data: JSON.parse(JSON.stringify(data)) });
    // The pong comes back to the page's own window, as in a browser.
    setImmediate(() => dispatch(target, JSON.parse(JSON.stringify(data)), pageOrigin, page));
  };
  const frame = {
    postMessage: (data, targetOrigin) =>
      pongs.push({ to: 'frame', target_origin: targetOrigin, data: JSON.parse(JSON.stringify(data)) }),
  };

  const record = (name, args) => calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
  const answer = (name) => {
    if (name === 'tts_available') {
      if (shell === 'false') return Promise.resolve(false);
      if (shell === 'reject') return Promise.reject('not allowed');
      return Promise.resolve(true);
    }
    if (name === 'tts_speak' && shell === 'true_speak_rejects') return Promise.reject('no tts backend');
    return Promise.resolve(null);
  };
  if (shell === 'no_invoke') {
    page.__WEBSHELL__ = { core: {} };
  } else if (shell === 'throws') {
    page.__WEBSHELL__ = {
      core: {
        invoke(name, args) {
          record(name, args);
          throw new Error('bridge broken');
        },
      },
    };
  } else if (shell !== 'absent') {
    page.__WEBSHELL__ = {
      core: {
        invoke(name, args) {
          record(name, args);
          const result = answer(name);
          result.catch(() => {});
          return result;
        },
      },
    };
  }
  return { target, page, frame, calls, pongs };
}

function dispatch(target, data, origin, sourceWindow) {
  const event = new Event('message');
  Object.defineProperties(event, {
    data: { value: data },
    origin: { value: origin },
    source: { value: sourceWindow },
  });
  target.dispatchEvent(event);
}

async function runCase(c) {
  const env = makePage(c.page_origin, c.shell);
  const context = vm.createContext(env.page);
  const before = new Set(Object.keys(env.page));
  vm.runInContext(source, context);
  if (c.evaluate_twice) vm.runInContext(source, context);
  const added = Object.keys(env.page).filter((k) => !before.has(k)).sort();
  assert.deepStrictEqual(added, ['__KIVRO_DESKTOP_BRIDGE_INSTALLED__', '__KIVRO_DESKTOP__']);
  assert.strictEqual(env.page.__KIVRO_DESKTOP_BRIDGE_INSTALLED__, true);
  assert.strictEqual(env.page.__KIVRO_DESKTOP__, true);

  for (const m of c.messages) {
    if (m.after_answer) await settle();
    const sourceWindow = m.source === 'frame' ? env.frame : m.source === 'none' ? null : env.page;
    dispatch(env.target, m.data, m.origin, sourceWindow);
  }
  await settle();
  await settle();

  assert.deepStrictEqual(env.calls, c.expect.calls);
  assert.deepStrictEqual(
    env.pongs,
    c.expect.pongs.map((p) => ({ to: p.to, target_origin: p.target_origin, data: { type: 'kivro.tts.pong' } }))
  );
}

(async () => {
  let failed = 0;
  for (const c of cases) {
    try {
      await runCase(c);
      console.log('ok   ' + c.name);
    } catch (e) {
      failed++;
      console.log('FAIL ' + c.name + '\n' + e.message);
    }
  }
  console.log(`${cases.length - failed} of ${cases.length} cases passed`);
  process.exit(failed ? 1 : 0);
})();
