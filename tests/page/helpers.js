'use strict';
// Shared set-up for the page script's browser tests: a fixture server on
// 127.0.0.1, headless Chromium, and pages prepared the way the program's
// embedded browser prepares them (a message channel first, then the script).

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { before, after } = require('node:test');

const pageScript = fs.readFileSync(
  path.join(__dirname, '..', '..', 'src', 'browser', 'page_script.js'), 'utf8');

const fixtureDir = path.join(__dirname, 'fixtures');
const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.svg': 'image/svg+xml',
};

// Serves the files in fixtures/ by name, ignoring any query. Resolves to
// { origin, otherOrigin, close }: otherOrigin reaches the same server under
// another host name, so a frame from it is cross-origin.
function startServer() {
  const server = http.createServer((req, res) => {
    const name = path.basename(new URL(req.url, 'http://x').pathname);
    const type = contentTypes[path.extname(name)];
    const file = path.join(fixtureDir, name);
    if (!type || !fs.existsSync(file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        origin: `http://127.0.0.1:${port}`,
        otherOrigin: `http://localhost:${port}`,
        close: () => new Promise((done) => {
          server.closeAllConnections?.();
          server.close(() => done());
        }),
      });
    });
  });
}

function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-quic',
      '--disable-sync',
    ],
  });
}

// Installed first in every document. Watches the page from the inside so
// tests can wait on conditions instead of time: what was posted and when,
// the address events the script should answer, navigations the document
// starts, uncaught errors, and two marks after load. Timers on one thread
// fire in deadline order, so `beforeSummary` (load + 500 ms) is taken before
// a 600 ms summary can be posted and `settled` (load + 1000 ms) is set only
// after it.
function installProbe() {
  const probe = {
    messages: [],
    events: [],
    navigations: [],
    errors: [],
    loadAt: -1,
    beforeSummary: null,
    settled: false,
  };
  window.__probe = probe;
  window.addEventListener('error', (e) => probe.errors.push(String(e.message)));
  for (const type of ['hashchange', 'popstate']) {
    window.addEventListener(type, () => probe.events.push({ type, href: location.href }));
  }
  if (window.navigation) {
    window.navigation.addEventListener('navigate',
      (e) => probe.navigations.push(e.destination.url));
  }
  window.addEventListener('load', () => {
    probe.loadAt = performance.now();
    setTimeout(() => { probe.beforeSummary = probe.messages.map((m) => m.text); }, 500);
    setTimeout(() => { probe.settled = true; }, 1000);
  });
}

// The page-to-program channel as the embedded browser provides it, in the
// forms the tests need. 'missing' leaves window.chrome.webview undefined.
// Written as function expressions: each is sent to the browser as source.
const channels = {
  recording: function () {
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage(text) {
        window.__probe.messages.push({ text, at: performance.now() });
      },
    };
  },
  throwing: function () {
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage() { throw new Error('message channel is closed'); },
    };
  },
  missing: function () {
    if (window.chrome) delete window.chrome.webview;
  },
};

// Opens a fresh context and page, runs body({ page, context, popups }) and
// closes the context whatever happens. `before` are extra init scripts that
// run after the channel and before the page script.
async function withPage(browser, options, body) {
  const {
    channel = 'recording',
    script = true,
    before = [],
    viewport = { width: 800, height: 600 },
  } = options;
  const context = await browser.newContext({ viewport });
  try {
    await context.addInitScript(installProbe);
    await context.addInitScript(channels[channel]);
    for (const init of before) await context.addInitScript(init);
    if (script) await context.addInitScript({ content: pageScript });
    const page = await context.newPage();
    const popups = [];
    context.on('page', (p) => { if (p !== page) popups.push(p); });
    return await body({ page, context, popups });
  } finally {
    await context.close();
  }
}

const deadline = { timeout: 10000 };

function messagesIn(frame) {
  return frame.evaluate(() => window.__probe.messages.map((m) => m.text));
}

function urlReportsIn(frame) {
  return frame.evaluate(() => window.__probe.messages
    .map((m) => m.text)
    .filter((t) => typeof t === 'string' && t.startsWith('quorvan-url:')));
}

// Settles as the first of the waits settles; the others' later failures (a
// timeout, the context closing under them) are of no interest.
function whicheverFirst(...waits) {
  for (const w of waits) w.catch(() => {});
  return Promise.race(waits);
}

// Waits until the document's summary time has passed (see installProbe).
function waitSettled(frame) {
  return frame.waitForFunction(() => window.__probe && window.__probe.settled, null, deadline);
}

// Starts the fixture server and Chromium once for the tests of the enclosing
// describe block, and ends both after them.
function useFixtures() {
  const fixtures = { server: null, browser: null };
  before(async () => {
    fixtures.server = await startServer();
    fixtures.browser = await launchBrowser();
  });
  after(async () => {
    if (fixtures.browser) await fixtures.browser.close();
    if (fixtures.server) await fixtures.server.close();
  });
  return fixtures;
}

module.exports = {
  useFixtures,
  pageScript,
  startServer,
  launchBrowser,
  withPage,
  deadline,
  messagesIn,
  urlReportsIn,
  waitSettled,
  whicheverFirst,
};
