'use strict';
// Address changes inside a page (history and its events) are reported, and
// attempts to open new windows navigate the one view instead.

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const {
  useFixtures, withPage, deadline, messagesIn, urlReportsIn, whicheverFirst,
} = require('./helpers');

// Runs `act` in the page (and waits for `until`, if given) and returns the
// address reports it caused, what it returned and the address events the
// page saw meanwhile.
async function reportsOf(page, act, until, arg) {
  const already = (await urlReportsIn(page)).length;
  const eventsBefore = await page.evaluate(() => window.__probe.events.length);
  const returned = await page.evaluate(act, arg);
  if (until) await page.waitForFunction(until, null, deadline);
  const reports = (await urlReportsIn(page)).slice(already);
  const events = (await page.evaluate(() => window.__probe.events)).slice(eventsBefore);
  return { reports, returned, events };
}

describe('address changes and new windows', () => {
  const f = useFixtures();

  // `expected` lists the addresses that must be reported, in order.
  const changeCases = [
    {
      name: 'a hashchange event',
      act: () => { window.dispatchEvent(new HashChangeEvent('hashchange')); },
      expected: (o) => [`${o}/app.html`],
    },
    {
      name: 'a popstate event',
      act: () => { window.dispatchEvent(new PopStateEvent('popstate')); },
      expected: (o) => [`${o}/app.html`],
    },
    {
      // The browser may fire popstate as well as hashchange here: one
      // report for each event it fires.
      name: 'a change of fragment',
      act: () => { location.hash = 'section-2'; },
      until: () => window.__probe.events.some((e) => e.type === 'hashchange'),
      expected: (o, events) => events.map(() => `${o}/app.html#section-2`),
    },
    {
      name: 'going back after pushState',
      act: () => { history.pushState(null, '', '/app.html?page=2'); history.back(); },
      until: () => window.__probe.events.some((e) => e.type === 'popstate'),
      expected: (o) => [`${o}/app.html?page=2`, `${o}/app.html`],
    },
    {
      name: 'pushState',
      act: () => history.pushState({ n: 1 }, '', '/app.html?page=2#top'),
      expected: (o) => [`${o}/app.html?page=2#top`],
    },
    {
      name: 'replaceState with a relative address',
      act: () => history.replaceState(null, '', 'landing.html?sort=new'),
      expected: (o) => [`${o}/landing.html?sort=new`],
    },
    {
      name: 'pushState without an address',
      act: () => history.pushState({ n: 2 }, ''),
      expected: (o) => [`${o}/app.html`],
    },
  ];
  for (const c of changeCases) {
    it(`reports the address after ${c.name}`, async () => {
      await withPage(f.browser, {}, async ({ page }) => {
        await page.goto(f.server.origin + '/app.html');
        const { reports, returned, events } = await reportsOf(page, c.act, c.until);
        assert.deepEqual(reports, c.expected(f.server.origin, events).map((u) => 'quorvan-url:' + u));
        assert.equal(returned, undefined);
      });
    });
  }

  // The page's own caller must see the failure exactly as without us.
  const throwingCases = [
    {
      name: 'pushState to another origin',
      call: (other) => history.pushState(null, '', `${other}/app.html`),
      error: 'SecurityError',
    },
    {
      name: 'replaceState to another origin',
      call: (other) => history.replaceState(null, '', `${other}/app.html`),
      error: 'SecurityError',
    },
    {
      name: 'pushState with a state that cannot be cloned',
      call: () => history.pushState(() => 0, '', '/app.html?never'),
      error: 'DataCloneError',
    },
  ];
  for (const c of throwingCases) {
    it(`passes on the exception and reports nothing: ${c.name}`, async () => {
      await withPage(f.browser, {}, async ({ page }) => {
        await page.goto(f.server.origin + '/app.html');
        const { reports, returned } = await reportsOf(page, `(() => {
          try {
            (${c.call})(${JSON.stringify(f.server.otherOrigin)});
            return 'no exception';
          } catch (e) {
            return { name: e.name, href: location.href };
          }
        })()`);
        assert.deepEqual(returned, { name: c.error, href: `${f.server.origin}/app.html` });
        assert.deepEqual(reports, []);
      });
    });
  }

  // Stands in for the browser's own functions, to see what the wrapper hands
  // them and gives back.
  function recordingHistory() {
    for (const name of ['pushState', 'replaceState']) {
      History.prototype[name] = function () {
        window.__probe.historyCalls = (window.__probe.historyCalls || [])
          .concat([{ name, receiver: this, args: Array.prototype.slice.call(arguments) }]);
        return `result of ${name}`;
      };
    }
  }
  for (const method of ['pushState', 'replaceState']) {
    it(`${method} keeps the receiver, the arguments and the result`, async () => {
      await withPage(f.browser, { before: [recordingHistory] }, async ({ page }) => {
        await page.goto(f.server.origin + '/app.html');
        const { reports, returned } = await reportsOf(page, (m) => {
          const receiver = { own: true };
          const result = history[m].call(receiver, { s: 1 }, 'title', '/elsewhere', 'extra');
          const calls = window.__probe.historyCalls;
          return {
            result,
            calls: calls.map((call) => ({
              name: call.name, sameReceiver: call.receiver === receiver, args: call.args,
            })),
          };
        }, undefined, method);
        assert.deepEqual(returned, {
          result: `result of ${method}`,
          calls: [{ name: method, sameReceiver: true, args: [{ s: 1 }, 'title', '/elsewhere', 'extra'] }],
        });
        assert.deepEqual(reports, [`quorvan-url:${f.server.origin}/app.html`]);
      });
    });
  }

  // `navigatesTo` null: the call must start no navigation at all, which the
  // page's navigate events show at once.
  const openCases = [
    { name: 'an address', args: ['/landing.html?via=open'], navigatesTo: '/landing.html?via=open' },
    { name: 'an address, a window name and features', args: ['landing.html?via=named', 'results', 'width=200,height=100'], navigatesTo: '/landing.html?via=named' },
    { name: 'no argument', args: [], navigatesTo: null },
    { name: 'an empty address', args: [''], navigatesTo: null },
    { name: 'an empty address and a window name', args: ['', 'results'], navigatesTo: null },
  ];
  for (const c of openCases) {
    it(`window.open with ${c.name} returns null and stays in the view`, async () => {
      await withPage(f.browser, {}, async ({ page, context, popups }) => {
        await page.goto(f.server.origin + '/app.html');
        const result = await page.evaluate((args) => ({
          returned: window.open(...args),
          navigations: window.__probe.navigations.slice(),
        }), c.args);
        assert.equal(result.returned, null);
        const target = c.navigatesTo && f.server.origin + c.navigatesTo;
        assert.deepEqual(result.navigations, target ? [target] : []);
        if (target) {
          await page.waitForURL(target, deadline);
          assert.deepEqual(await messagesIn(page), ['quorvan-url:' + target]);
        }
        assert.equal(popups.length, 0);
        assert.deepEqual(context.pages(), [page]);
      });
    });
  }

  // Real mouse clicks, so the browser treats them as the user's. Fragment
  // links keep the page, so the link's changed target can be seen.
  const linkCases = [
    { name: 'a link', click: '#blank', link: '#blank', hash: '#from-link' },
    { name: 'an element inside a link', click: '#inner', link: '#wrapped', hash: '#from-wrapped' },
    { name: 'an element two levels inside a link', click: '#deep', link: '#wrapped', hash: '#from-wrapped' },
    { name: 'a link whose own handler stops the click', click: '#stopped', link: '#stopped', hash: '#from-stopped' },
    { name: 'a link to another page', click: '#away', url: '/landing.html?from=link' },
  ];
  for (const c of linkCases) {
    it(`a click on ${c.name} with target _blank opens in the same view`, async () => {
      await withPage(f.browser, {}, async ({ page, context, popups }) => {
        await page.goto(f.server.origin + '/app.html');
        const popup = context.waitForEvent('page', deadline);
        await page.click(c.click);
        const stayed = c.hash
          ? page.waitForFunction((h) => location.hash === h, c.hash, deadline)
          : page.waitForURL(f.server.origin + c.url, deadline);
        await whicheverFirst(stayed, popup);
        assert.equal(popups.length, 0, 'no new window');
        if (c.hash) {
          assert.equal(await page.$eval(c.link, (a) => a.getAttribute('target')), '_self');
        } else {
          assert.equal(page.url(), f.server.origin + c.url);
        }
      });
    });
  }

  // Clicks the script must leave alone, without an error in the page.
  const untouchedCases = [
    {
      name: 'a link with a named target',
      act: () => {
        const link = document.getElementById('named');
        link.addEventListener('click', (e) => e.preventDefault());
        link.click();
        return link.getAttribute('target');
      },
      expected: 'side',
    },
    {
      name: 'a click whose target is the document',
      act: () => document.dispatchEvent(new MouseEvent('click', { bubbles: true })),
      expected: true,
    },
    {
      name: 'a click on an element outside any link',
      act: () => {
        document.getElementById('plain').click();
        return document.querySelectorAll('a[target="_self"]').length;
      },
      expected: 0,
    },
  ];
  for (const c of untouchedCases) {
    it(`leaves alone ${c.name}`, async () => {
      await withPage(f.browser, {}, async ({ page }) => {
        await page.goto(f.server.origin + '/app.html');
        assert.deepEqual(await page.evaluate(c.act), c.expected);
        assert.deepEqual(await page.evaluate(() => window.__probe.errors), []);
      });
    });
  }
});
