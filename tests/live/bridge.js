'use strict';
// The bridge between the stand-in browser runtime (inside the program, under
// Wine) and a real headless Chromium: Debian's /usr/bin/chromium driven by
// playwright-core, with a fresh profile, never a downloaded browser.
//
//   node tests/live/bridge.js --port-file FILE [--offline [--refuse HOST]...]
//
// It starts the browser, listens on 127.0.0.1 and writes its port to FILE once
// it accepts connections. Each connection is one web view: a page of its own
// in a fresh browser context, closed with the connection, so the page ends
// with the program that opened it. With --offline every host name reaches the
// test sites (sites.js), except those named by --refuse, whose connections
// are refused; without it the browser goes to the real sites.
// The bridge ends on SIGTERM or SIGINT, closing the browser and the sites.
// QUORVAN_BRIDGE_TRACE=1 writes every line both ways to standard error.
//
// Protocol: UTF-8 lines, fields separated by one space; in every field a
// backslash, CR, LF and space are written \\, \r, \n and \s.
// From the stand-in:
//   script <text>                  run <text> in every document created from now on
//   navigate <id> <url>            navigate the page; <id> comes back in "completed"
//   post <text>                    deliver <text> to the page as a message event
//   bounds <width> <height>        size the viewport
//   visible <0|1>                  pictures are sent only while visible
//   mouse <down|up|move> <x> <y> <left|middle|right|none> <modifiers> <clicks>
//   wheel <x> <y> <dx> <dy>
//   key <down|up> <key> <modifiers>   a key by its DOM name ("Enter", "ArrowLeft"), pressed with
//                                  the modifiers held
//   text <characters>              typed characters
//   reload <id> <url>              reload the page (at <url>); <id> comes back in "completed"
//   crash                          crash the page's renderer, as a renderer that dies does
//   load <url>                     the benchmark's floor: load <url> in this page
//                                  directly and answer "loaded <milliseconds>"
// Modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift.
// To the stand-in:
//   ready                          the page exists
//   source <url>                   the top-level document's address changed
//   message <isString 0|1> <source> <text>   postMessage in the top-level document;
//                                  <text> is the string, or the JSON of another value
//   starting <user 0|1> <redirected 0|1> <url>   a top-level navigation the page started
//                                  itself (a click, a script, a meta refresh), or a server's
//                                  redirect of any; <user> tells whether it came with a user
//                                  gesture. Sent before anything of its document arrives. The
//                                  stand-in raises it for its own "navigate" commands itself.
//   completed <id> <success 0|1> <error>     a top-level navigation ended; <id> 0 for
//                                  one the page started; <error> is Chromium's error text or -
//   newwindow <url>                the page tried to open a window it did not handle
//   focusleft <1|2>                a Tab (1) or Shift+Tab (2) left the page's last (first)
//                                  element: no element of the page has the focus
//   crashed                        the page's renderer is gone (Chromium shows its crash page)
//   frame <width> <height> <bytes> followed by that many bytes of PNG: the rendered page
//   loaded <milliseconds>          from the call to the page's load event, for "load"

const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { startSites } = require('./sites');

const pictureInterval = 250;   // ms between two pictures at most (four a second)
const idleRepaint = 1000;      // ms after which a visible page is looked at again

function encodeField(text) {
  return String(text).replace(/[\\\r\n ]/g, (c) => ({ '\\': '\\\\', '\r': '\\r', '\n': '\\n', ' ': '\\s' })[c]);
}
function decodeField(text) {
  return text.replace(/\\(.)/g, (_, c) => ({ r: '\r', n: '\n', s: ' ' })[c] ?? c);
}

// Installed first in every document: the runtime's window.chrome.webview, an
// event target whose postMessage reaches the host from top-level documents only.
const webviewScript = `(() => {
  const binding = window.__quorvanBridgePost;
  const topLevel = window.top === window;
  const webview = new EventTarget();
  webview.postMessage = (message) => {
    if (!topLevel || !binding) return;
    const isString = typeof message === 'string';
    binding(JSON.stringify([location.href, isString, isString ? message : JSON.stringify(message)]));
  };
  window.chrome = window.chrome || {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
})();`;

// Tells the stand-in of every top-level navigation the page starts itself,
// and whether the user started it, and of every server redirect. Chromium
// announces a navigation the renderer asks for (a link, a script, a refresh;
// never one the bridge's own goto starts) with its reason, just before the
// navigation starts and names its loader; the loader's document request
// comes before anything of the new document. The user started it when it
// came with a user gesture and the document asking for it has had the user's
// input (a press of a mouse button or a key) since it arrived: Chromium lets
// a gesture outlive the click's document into the next one of the same site,
// where the runtime's contract has a page's own script or refresh count as
// not the user's. A refresh never is.
async function watchNavigationStarts(cdp, send) {
  await cdp.send('Page.enable');
  await cdp.send('Network.enable');
  const { frameTree } = await cdp.send('Page.getFrameTree');
  const mainFrame = frameTree.frame.id;
  let requested = null;    // { byUser } of the navigation the page asked for last, until it starts
  let userActed = false;   // the user's input reached the document shown since it arrived
  const pageLoaders = new Map();  // loaderId -> whether the user may have started it
  const refreshes = new Set(['metaTagRefresh', 'httpHeaderRefresh']);
  cdp.on('Page.frameNavigated', ({ frame, type }) => {
    if (frame.id === mainFrame && type !== 'BackForwardCacheRestore') userActed = false;
  });
  cdp.on('Page.frameRequestedNavigation', ({ frameId, reason, disposition }) => {
    if (frameId !== mainFrame || disposition !== 'currentTab') return;
    requested = { byUser: userActed && !refreshes.has(reason) };
  });
  cdp.on('Page.frameStartedNavigating', ({ frameId, loaderId, navigationType }) => {
    if (frameId !== mainFrame) return;
    if (requested && navigationType === 'differentDocument') pageLoaders.set(loaderId, requested.byUser);
    requested = null;
  });
  cdp.on('Network.requestWillBeSent', ({ type, frameId, loaderId, request, redirectResponse, hasUserGesture }) => {
    if (type !== 'Document' || frameId !== mainFrame) return;
    const url = request.url + (request.urlFragment || '');
    if (redirectResponse) {
      send('starting', hasUserGesture ? 1 : 0, 1, url);
    } else if (pageLoaders.has(loaderId)) {
      send('starting', hasUserGesture && pageLoaders.get(loaderId) ? 1 : 0, 0, url);
      pageLoaders.delete(loaderId);
    }
  });
  return { userInput: () => { userActed = true; } };
}

// One web view: a page and the connection of the stand-in that drives it.
async function serveView(browser, socket, log) {
  const trace = process.env.QUORVAN_BRIDGE_TRACE === '1' ? log : () => {};
  const send = (...fields) => {
    const line = fields.map(encodeField).join(' ');
    trace(`> ${line.slice(0, 200)}`);
    if (!socket.destroyed) socket.write(line + '\n');
  };
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  // The page of the view. Playwright gives a page up for good once its
  // renderer has crashed, so a reload after a crash continues in a new page
  // of the same context, set up as the first was (openPage).
  let page = null;
  let cdp = null;
  let opening = false;     // a page of ours is being opened: not a window the page opened
  let crashed = false;     // the page's renderer is gone; the next reload opens a new page
  const scripts = [];      // every document script, for a page that replaces a crashed one
  let viewport = { width: 800, height: 600 };
  let navigationStarts = null;  // the page's own navigation starts, from each page the view has

  let closed = false;
  let visible = false;

  // Navigation ids: a top-level navigation request takes the id of the
  // "navigate" command for its address; commands before it that never started
  // were replaced, and end as cancelled, as in the runtime. Any other request
  // is the page's own navigation (id 0). Redirects keep their request's id.
  const waiting = [];  // { id, url }
  const requestIds = new Map();
  // The navigation whose document has arrived and whose load event has not:
  // { id }, or null. One replaced before its load ends as cancelled.
  let committed = null;
  const isTopNavigation = (request) => request.isNavigationRequest() && request.frame() === page.mainFrame();
  const onErrorPage = () => page.url().startsWith('chrome-error:');
  async function openPage() {
    opening = true;
    try {
      page = await context.newPage();
    } finally {
      opening = false;
    }
    crashed = false;
    await page.setViewportSize(viewport);
    cdp = await context.newCDPSession(page);
    await cdp.send('Runtime.enable');
    await cdp.send('Runtime.addBinding', { name: '__quorvanBridgePost' });
    cdp.on('Runtime.bindingCalled', ({ name, payload }) => {
      if (name !== '__quorvanBridgePost') return;
      try {
        const [source, isString, text] = JSON.parse(payload);
        if (!source.startsWith('chrome-error:')) send('message', isString ? 1 : 0, source, text);
      } catch { /* not ours */ }
    });
    await page.addInitScript(webviewScript);
    for (const script of scripts) await page.addInitScript(script);
    navigationStarts = await watchNavigationStarts(cdp, send);
    listenToPage(page);
  }
  // What the page reports, from each page the view has.
  function listenToPage(page) {
    page.on('request', (request) => {
      if (!isTopNavigation(request)) return;
      const from = request.redirectedFrom();
      if (from) {
        if (requestIds.has(from)) requestIds.set(request, requestIds.get(from));
      } else if (waiting.some((w) => w.url === request.url())) {
        const match = waiting.findIndex((w) => w.url === request.url());
        for (const replaced of waiting.splice(0, match)) send('completed', replaced.id, 0, 'net::ERR_ABORTED');
        requestIds.set(request, waiting.shift().id);
      } else if (!onErrorPage()) {
        // Chromium's error page retries its address by itself; the runtime reports no such attempts.
        requestIds.set(request, 0);
      }
    });
    page.on('response', (response) => {
      if (!isTopNavigation(response.request()) || !requestIds.has(response.request())) return;
      if (committed) send('completed', committed.id, 0, 'net::ERR_ABORTED');
      committed = { id: requestIds.get(response.request()) };
    });
    page.on('requestfailed', (request) => {
      if (!isTopNavigation(request) || !requestIds.has(request)) return;
      send('completed', requestIds.get(request), 0, request.failure()?.errorText || 'net::ERR_FAILED');
      requestIds.delete(request);
    });
    page.on('load', () => {
      if (onErrorPage()) return;
      send('completed', committed ? committed.id : 0, 1, '-');
      committed = null;
      dirty();
    });
    page.on('crash', () => {
      crashed = true;
      send('crashed');
    });
    page.on('framenavigated', (frame) => {
      if (frame === page.mainFrame() && !frame.url().startsWith('chrome-error:')) send('source', frame.url());
    });
  }
  await openPage();

  // Windows the page opened itself (Ctrl or middle click, forms aimed at a new
  // window): the host decides what becomes of them, so the page is dropped here.
  context.on('page', async (opened) => {
    if (opened === page || opening) return;
    let url = opened.url();
    // A tab opened in the background (middle click) may have sent its first
    // request before it was reported, so its address can also come from the
    // navigation that it commits.
    if (!url || url === 'about:blank') {
      url = await Promise.race([
        opened.waitForEvent('request', { timeout: 5000 }).then((r) => r.url()),
        opened.waitForURL((u) => u.href !== 'about:blank', { waitUntil: 'commit', timeout: 5000 })
          .then(() => opened.url()),
      ]).catch(() => url);
    }
    await opened.close().catch(() => {});
    send('newwindow', url || 'about:blank');
  });

  // Pictures of the page, a few a second at most, only when something may have changed.
  let lastPicture = null;
  let pictureDue = false;
  let pictureBusy = false;
  let pictureTaken = Promise.resolve();  // settles when the picture being taken is done
  let resizing = false;
  let lastPictureAt = 0;
  function dirty() {
    pictureDue = true;
    setTimeout(takePicture, Math.max(0, lastPictureAt + pictureInterval - Date.now()));
  }
  async function takePicture() {
    if (closed || !visible || !pictureDue || pictureBusy || resizing) return;
    pictureDue = false;
    pictureBusy = true;
    lastPictureAt = Date.now();
    let taken;
    pictureTaken = new Promise((resolve) => { taken = resolve; });
    try {
      const png = await page.screenshot({ type: 'png', timeout: 5000 });
      const size = page.viewportSize();
      if (!closed && !(lastPicture && lastPicture.equals(png))) {
        lastPicture = png;
        trace(`> frame ${size.width} ${size.height} ${png.length}`);
        socket.write(`frame ${size.width} ${size.height} ${png.length}\n`);
        socket.write(png);
      }
    } catch { /* the page is navigating or closing; the next change brings another */ }
    pictureBusy = false;
    taken();
    if (pictureDue) dirty();
  }
  const idleTimer = setInterval(dirty, idleRepaint);

  // Messages for the page go out in batches, one evaluation for all that have arrived.
  let outbox = [];
  let delivering = false;
  async function deliver() {
    if (delivering) return;
    delivering = true;
    while (outbox.length && !closed) {
      const batch = outbox;
      outbox = [];
      await page.evaluate((texts) => {
        const webview = window.chrome && window.chrome.webview;
        if (!webview) return;
        for (const data of texts) webview.dispatchEvent(new MessageEvent('message', { data }));
      }, batch).catch(() => {});
    }
    delivering = false;
  }

  const mouseButtons = { left: 'left', middle: 'middle', right: 'right', none: 'none' };
  const mouseTypes = { down: 'mousePressed', up: 'mouseReleased', move: 'mouseMoved' };
  const keyModifiers = [[1, 'Alt'], [2, 'Control'], [4, 'Meta'], [8, 'Shift']];  // the protocol's bits
  const commands = {
    script: (text) => {
      scripts.push(text);
      return page.addInitScript(text);
    },
    navigate: (id, url) => {
      let normal = url;
      try { normal = new URL(url).href; } catch { /* Chromium will say what it makes of it */ }
      const entry = { id: Number(id), url: normal };
      waiting.push(entry);
      // A navigation refused before any request (a malformed address) completes as failed.
      page.goto(url, { waitUntil: 'commit', timeout: 0 }).catch((e) => {
        const at = waiting.indexOf(entry);
        if (at < 0) return;
        waiting.splice(at, 1);
        send('completed', entry.id, 0, /net::ERR_[A-Z_]+/.exec(e.message)?.[0] || 'net::ERR_INVALID_URL');
      });
    },
    // A reload is a navigation of the page's own address under the command's id.
    reload: (id, url) => {
      let normal = url;
      try { normal = new URL(url).href; } catch { /* as Chromium has it */ }
      const entry = { id: Number(id), url: normal };
      waiting.push(entry);
      // The crashed page goes only once its successor is open: a browser left
      // with no page at all may end itself.
      const replaced = page;
      const reloaded = crashed
        ? openPage()
          .then(() => replaced.close().catch(() => {}))
          .then(() => page.goto(url, { waitUntil: 'commit', timeout: 0 }))
        : page.reload({ waitUntil: 'commit', timeout: 0 });
      reloaded.catch((e) => {
        const at = waiting.indexOf(entry);
        if (at < 0) return;
        waiting.splice(at, 1);
        send('completed', entry.id, 0, /net::ERR_[A-Z_]+/.exec(e.message)?.[0] || 'net::ERR_FAILED');
      });
    },
    // Not awaited: the renderer goes before it could answer.
    crash: () => { cdp.send('Page.crash').catch(() => {}); },
    post: (text) => {
      outbox.push(text);
      deliver();
    },
    // A picture taken while the viewport changes can leave the page at its old
    // size, so the change waits for the picture in progress and holds the next.
    bounds: async (width, height) => {
      resizing = true;
      try {
        await pictureTaken;
        viewport = { width: Math.max(1, Number(width)), height: Math.max(1, Number(height)) };
        await page.setViewportSize(viewport);
      } finally {
        resizing = false;
        dirty();
      }
    },
    visible: (on) => {
      visible = on === '1';
      if (visible) {
        lastPicture = null;
        dirty();
      }
    },
    mouse: (type, x, y, button, modifiers, clicks) => {
      dirty();
      if (type === 'down') navigationStarts.userInput();
      return cdp.send('Input.dispatchMouseEvent', {
        type: mouseTypes[type], x: Number(x), y: Number(y), button: mouseButtons[button] || 'none',
        modifiers: Number(modifiers), clickCount: Number(clicks),
      });
    },
    wheel: (x, y, dx, dy) => {
      dirty();
      return cdp.send('Input.dispatchMouseEvent', {
        type: 'mouseWheel', x: Number(x), y: Number(y), deltaX: Number(dx), deltaY: Number(dy),
      });
    },
    // Chromium lets Tab past the page's last element (and Shift+Tab before its
    // first, where it does not wrap around) take the focus out of the page,
    // leaving none of its elements focused; the runtime then asks its host to
    // take the focus.
    key: async (kind, key, modifiers) => {
      dirty();
      if (kind !== 'down') return page.keyboard.up(key);
      navigationStarts.userInput();
      const held = keyModifiers.filter(([bit]) => Number(modifiers) & bit).map(([, name]) => name);
      for (const name of held) await page.keyboard.down(name);
      await page.keyboard.down(key);
      for (const name of held.reverse()) await page.keyboard.up(name);
      if (key !== 'Tab') return;
      const left = await page.evaluate(() => !document.activeElement || document.activeElement === document.body);
      if (left) send('focusleft', held.includes('Shift') ? 2 : 1);
    },
    text: (characters) => {
      dirty();
      navigationStarts.userInput();
      return page.keyboard.insertText(characters);
    },
    load: async (url) => {
      const start = performance.now();
      await page.goto(url, { waitUntil: 'load' });
      send('loaded', (performance.now() - start).toFixed(1));
    },
  };

  // Commands run one after another, in the order they came; a navigation
  // is only started by its command, so later commands do not wait for it.
  let chain = Promise.resolve();
  let pending = '';
  socket.setEncoding('utf8');
  socket.on('data', (chunk) => {
    pending += chunk;
    let end;
    while ((end = pending.indexOf('\n')) >= 0) {
      trace(`< ${pending.slice(0, Math.min(end, 200))}`);
      const [name, ...args] = pending.slice(0, end).replace(/\r$/, '').split(' ').map(decodeField);
      pending = pending.slice(end + 1);
      const run = commands[name];
      if (!run) {
        log(`unknown command ${name}`);
        continue;
      }
      chain = chain.then(() => run(...args)).catch((e) => log(`${name}: ${e.message}`));
    }
  });
  const close = () => {
    if (closed) return;
    closed = true;
    clearInterval(idleTimer);
    context.close().catch(() => {});
  };
  socket.on('close', close);
  socket.on('error', close);
  send('ready');
}

async function main() {
  const args = process.argv.slice(2);
  const portFile = args[args.indexOf('--port-file') + 1];
  const offline = args.includes('--offline');
  if (!args.includes('--port-file') || !portFile) {
    console.error('usage: bridge.js --port-file FILE [--offline [--refuse HOST]...]');
    process.exit(2);
  }
  const log = (line) => console.error(`bridge: ${line}`);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvan-bridge-'));
  const launchArgs = [
    '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--no-first-run', '--disable-quic', '--disable-sync',
  ];
  let sites = null;
  if (offline) {
    const refused = args.flatMap((a, i) => (a === '--refuse' && args[i + 1] ? [args[i + 1]] : []));
    sites = await startSites(scratch, refused);
    launchArgs.push(`--host-resolver-rules=${sites.resolverRules}`,
      `--ignore-certificate-errors-spki-list=${sites.spkiHash}`);
  }
  // Playwright starts the browser on a fresh profile folder of its own, removed
  // when the browser closes; every view gets a context of its own as well.
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: launchArgs });

  const server = net.createServer((socket) => {
    socket.setNoDelay(true);
    serveView(browser, socket, log).catch((e) => {
      log(`view: ${e.message}`);
      socket.destroy();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  let ending = false;
  const end = async () => {
    if (ending) return;
    ending = true;
    server.close();
    await browser.close().catch(() => {});
    if (sites) await sites.close();
    fs.rmSync(scratch, { recursive: true, force: true });
    process.exit(0);
  };
  process.on('SIGTERM', end);
  process.on('SIGINT', end);

  fs.writeFileSync(`${portFile}.tmp`, `${server.address().port}\n`);
  fs.renameSync(`${portFile}.tmp`, portFile);
}

main().catch((e) => {
  console.error(`bridge: ${e.stack || e.message}`);
  process.exit(1);
});
