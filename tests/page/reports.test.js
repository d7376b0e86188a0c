'use strict';
// What the script reports by itself: the address of every top-level document
// at its creation, the summary after load, and nothing at all from frames.

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const {
  useFixtures, withPage, deadline, messagesIn, waitSettled,
} = require('./helpers');

describe('reports of a page', () => {
  const f = useFixtures();

  // The address goes out as the browser serialises it, so compare with what
  // the document itself says its address is.
  const creationCases = [
    { name: 'a plain address', path: '/app.html' },
    { name: 'a query and a fragment', path: '/app.html?q=two%20words&lang=en#results' },
    { name: 'characters the browser escapes', path: '/app.html?q=caf\u00e9 au lait&x=<b>' },
    { name: 'a document that is not HTML', path: '/drawing.svg?size=large' },
  ];
  for (const c of creationCases) {
    it(`reports the address at creation: ${c.name}`, async () => {
      await withPage(f.browser, {}, async ({ page }) => {
        await page.goto(f.server.origin + c.path);
        const href = await page.evaluate(() => location.href);
        const messages = await messagesIn(page);
        assert.equal(messages[0], 'quorvan-url:' + href);
        assert.equal(messages.filter((m) => m.startsWith('quorvan-url:')).length, 1,
          'one address report per document when nothing changes the address');
      });
    });
  }

  it('reports the address before the page\'s own scripts run', async () => {
    await withPage(f.browser, {}, async ({ page }) => {
      await page.goto(f.server.origin + '/app.html?first');
      const seen = await page.evaluate(() => window.reportedBeforePageScripts);
      assert.deepEqual(seen, [`quorvan-url:${f.server.origin}/app.html?first`]);
    });
  });

  // Each frame is exercised the way the top-level tests exercise the page;
  // a frame must post nothing and change nothing.
  const frameCases = [
    { name: 'a frame from the same origin', origin: (s) => s.origin },
    { name: 'a frame from another origin', origin: (s) => s.otherOrigin },
  ];
  for (const c of frameCases) {
    it(`stays silent in ${c.name}`, async () => {
      await withPage(f.browser, {}, async ({ page }) => {
        await page.goto(f.server.origin + '/frames.html');
        const frame = page.frame({ url: `${c.origin(f.server)}/frame.html` });
        assert.ok(frame, 'fixture frame loaded');
        await waitSettled(frame);

        const result = await frame.evaluate(() => {
          history.pushState(null, '', '?pushed');
          history.replaceState(null, '', '?replaced');
          location.hash = 'moved';
          window.dispatchEvent(new PopStateEvent('popstate'));
          const link = document.getElementById('blank');
          link.click();
          return {
            openIsNative: /\[native code\]/.test(Function.prototype.toString.call(window.open)),
            historyWrapped: Object.prototype.hasOwnProperty.call(history, 'pushState') ||
              Object.prototype.hasOwnProperty.call(history, 'replaceState'),
            target: link.getAttribute('target'),
          };
        });
        await frame.waitForFunction(
          () => window.__probe.events.some((e) => e.type === 'hashchange'), null, deadline);

        assert.deepEqual(await messagesIn(frame), []);
        assert.deepEqual(result, { openIsNative: true, historyWrapped: false, target: '_blank' },
          'window.open, history and links in frames keep their own behaviour');

        await waitSettled(page);
        const top = await messagesIn(page);
        assert.equal(top[0], `quorvan-url:${f.server.origin}/frames.html`);
        assert.equal(top.length, 2, `only the top document's reports: ${top.join(', ')}`);
        assert.match(top[1], /^quorvan-info:Frames \| /);
      });
    });
  }

  // Body text is the rendered text in UTF-16 units: the fixture's hidden
  // paragraph and script do not count, its emoji counts twice and the gap
  // between paragraphs counts as two line breaks.
  const summaryCases = [
    {
      name: 'title, rendered text and viewport',
      path: '/summary.html',
      viewport: { width: 640, height: 480 },
      expected: 'quorvan-info:Caf\u00e9 \u2014 r\u00e9sum\u00e9 \u{1F600} | text=9 | viewport=640x480',
    },
    {
      name: 'another viewport',
      path: '/summary.html',
      viewport: { width: 1001, height: 333 },
      expected: 'quorvan-info:Caf\u00e9 \u2014 r\u00e9sum\u00e9 \u{1F600} | text=9 | viewport=1001x333',
    },
    {
      name: 'no title and an empty body',
      path: '/untitled.html',
      viewport: { width: 800, height: 600 },
      expected: 'quorvan-info: | text=0 | viewport=800x600',
    },
    {
      name: 'a body removed before load',
      path: '/bodiless.html',
      viewport: { width: 800, height: 600 },
      expected: 'quorvan-info:No body | text=-1 | viewport=800x600',
    },
    {
      name: 'a document that has no body at all',
      path: '/drawing.svg',
      viewport: { width: 320, height: 200 },
      expected: 'quorvan-info:Drawing | text=-1 | viewport=320x200',
    },
  ];
  for (const c of summaryCases) {
    it(`sends the summary 600 ms after load: ${c.name}`, async () => {
      await withPage(f.browser, { viewport: c.viewport }, async ({ page }) => {
        await page.goto(f.server.origin + c.path);
        await waitSettled(page);
        const probe = await page.evaluate(() => window.__probe);
        const summaries = probe.messages.filter((m) => m.text.startsWith('quorvan-info:'));
        assert.deepEqual(summaries.map((m) => m.text), [c.expected]);
        assert.equal(probe.beforeSummary.filter((t) => t.startsWith('quorvan-info:')).length, 0,
          'no summary half a second after load');
        // The page clock may be coarsened by a fraction of a millisecond.
        const waited = summaries[0].at - probe.loadAt;
        assert.ok(waited >= 599, `summary came ${waited} ms after load`);
      });
    });
  }
});
