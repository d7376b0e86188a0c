'use strict';
// The script runs on sites we do not control: whatever happens to the message
// channel, the page must not notice it, and it must leave no names behind.

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const {
  useFixtures, withPage, deadline, waitSettled, whicheverFirst,
} = require('./helpers');

// Everything the script reacts to, in one go: its own listeners, wrappers
// and overrides all run, and the summary time passes. Without the script the
// click opens a new window instead of changing the fragment.
async function exercise(page, origin) {
  await page.goto(origin + '/app.html');
  const popup = page.context().waitForEvent('page', deadline);
  await page.click('#blank');
  await whicheverFirst(
    page.waitForFunction(() => location.hash === '#from-link', null, deadline), popup);
  const result = await page.evaluate(() => {
    const pushed = history.pushState({ n: 1 }, '', '/app.html?page=2');
    history.replaceState(null, '', '/app.html?page=3');
    window.dispatchEvent(new PopStateEvent('popstate'));
    return {
      pushed,
      href: location.href,
      opened: window.open(''),
      target: document.getElementById('blank').getAttribute('target'),
      pageScriptsRan: Array.isArray(window.reportedBeforePageScripts),
    };
  });
  await waitSettled(page);
  return result;
}

describe('safety in the page', () => {
  const f = useFixtures();

  // The set-up must go on past a report that could not be sent: links are
  // still retargeted and window.open is still replaced.
  const channelCases = [
    { name: 'there is no message channel', channel: 'missing' },
    { name: 'posting a message throws', channel: 'throwing' },
  ];
  for (const c of channelCases) {
    it(`the page sees no error and keeps working when ${c.name}`, async () => {
      await withPage(f.browser, { channel: c.channel }, async ({ page, popups }) => {
        const pageErrors = [];
        page.on('pageerror', (e) => pageErrors.push(e.message));
        const result = await exercise(page, f.server.origin);
        assert.deepEqual(result, {
          pushed: undefined,
          href: `${f.server.origin}/app.html?page=3`,
          opened: null,
          target: '_self',
          pageScriptsRan: true,
        });
        assert.equal(popups.length, 0);
        assert.deepEqual(await page.evaluate(() => window.__probe.errors), []);
        assert.deepEqual(pageErrors, []);
      });
    });
  }

  // Stands in for a host or extension that got there first and locked a
  // function the script replaces.
  function lockedHistory() {
    Object.defineProperty(History.prototype, 'pushState', {
      configurable: true,
      get() { throw new Error('locked'); },
    });
  }
  it('a failure during set-up stays silent and ends the set-up there', async () => {
    await withPage(f.browser, { before: [lockedHistory] }, async ({ page }) => {
      await page.goto(f.server.origin + '/app.html');
      const result = await page.evaluate(() => {
        window.dispatchEvent(new HashChangeEvent('hashchange'));
        return {
          messages: window.__probe.messages.map((m) => m.text),
          replaceStateWrapped: Object.prototype.hasOwnProperty.call(history, 'replaceState'),
          openIsNative: /\[native code\]/.test(Function.prototype.toString.call(window.open)),
          errors: window.__probe.errors,
        };
      });
      const report = `quorvan-url:${f.server.origin}/app.html`;
      assert.deepEqual(result, {
        messages: [report, report],
        replaceStateWrapped: false,
        openIsNative: true,
        errors: [],
      });
    });
  });

  it('leaves no new global names', async () => {
    const namesAfterUse = (script) => withPage(f.browser, { script }, async ({ page }) => {
      await exercise(page, f.server.origin);
      return page.evaluate(() => Object.getOwnPropertyNames(window).sort());
    });
    const without = await namesAfterUse(false);
    const withScript = await namesAfterUse(true);
    assert.ok(without.includes('__probe'), 'names are read from the page\'s own window');
    assert.deepEqual(withScript, without);
  });
});
