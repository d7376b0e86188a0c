'use strict';
// The test sites: one HTTPS server on 127.0.0.1 that answers for every host
// name the browser maps to it. Its certificate is made for the run with
// openssl; only the bridge's browser accepts it (by the hash of its public
// key), so nothing else on the machine trusts it.
//
// What a host serves depends on the path only; the pages name the host they
// were asked for, so a test can tell which site the browser reached:
//   /search, /search/   a result page for the query in ?q=, ?p= or ?query=
//   /                   a home page
//   /article.html, /frame.html, /busyframe.html, /flood.html, /reload.html, /framelink.html, /framelast.html, /leave.html,
//                       /find.html, /fullscreen.html, /permission.html, /hang.html, /signin.html, /popup.html,
//                       /webgl.html   as in sites/
//   (and, for the searches in queryPages below, /downloads.html and /many.html)
//   /posted             a page whose title is the body posted to it ("Posted field=kept")
//   /url?q=ADDRESS      a click-through page such as the engines put between
//                       their results and the result itself: a script sends
//                       the browser on to ADDRESS at once (location.replace)
//   /redirect?url=ADDRESS   the same by <meta http-equiv="refresh" content="0;url=...">
//   /download           a file to save, notes.txt (Content-Disposition: attachment); with
//                       ?how=fail its transfer breaks off after a part, with ?how=stall it
//                       stops after a part and goes on no further until the browser ends it
//   /loaded?page=NAME&t=MS  the beacon of a page's load event (below): "ok"
// A query that contains "slowly" is answered after slowDelay, so a test can
// watch the page while it loads; one that contains "stalled" after
// stalledDelay, far longer than any test waits, so that a load a test sees end
// was ended by the browser.
// With the option `beacon`, the home and result pages request /loaded from
// their window's load event, that is once the page and its frame have loaded,
// with the page's clock (Date.now()) at that moment: a benchmark can then time
// two browsers to the same event, whatever each of them reports itself.
// The host refused.example, and any host given to startSites as refused, is
// mapped to a port where nothing listens.
//
// A browser that checks certificates against its system's authorities (the
// Linux program) gets instead a test authority made for the run
// (makeTestAuthority) and a server certificate it signed for testHosts, the
// only names the pages link to.

const crypto = require('node:crypto');
const fs = require('node:fs');
const https = require('node:https');
const net = require('node:net');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const siteDir = path.join(__dirname, 'sites');

// Each engine's country site and the query parameter of its result pages.
const countrySites = [
  { match: 'google.', country: 'www.google.de', param: 'q' },
  { match: 'yahoo.', country: 'de.search.yahoo.com', param: 'p' },
  { match: 'bing.', country: 'www.bing.co.uk', param: 'q' },
  { match: 'arxiv.org', country: 'export.arxiv.org', param: 'query' },
];

const refusedHost = 'refused.example';

// Every host name the program and the pages reach: the engines' own hosts and
// country sites, the other sites, and the look-alike hosts of results.html.
const testHosts = [
  'www.google.com', 'search.yahoo.com', 'www.bing.com', 'arxiv.org',
  ...countrySites.map((s) => s.country),
  'example.org', 'flood.example', 'reload.example', 'frames.example', refusedHost,
  'www.notgoogle.com', 'google.com-account.example', 'www.google.com.evil.example',
  'arxiv.org.evil.example', 'arxiv.organic.example',
];
const slowDelay = 2000;
// What /download sends, as a file to save (notes.txt).
const downloadBody = 'Notes from the test sites.\n';
// What the downloads that fail or stall send before they do.
const partialSize = 64 * 1024;
const stalledDelay = 120000;

// The pages that report their load event when asked to, by the name they report.
const beaconPages = { 'home.html': 'home', 'results.html': 'results' };

function beaconScript(page) {
  return `<script>addEventListener('load', () => { fetch('/loaded?page=${page}&t=' + Date.now(), ` +
    `{ cache: 'no-store' }).catch(() => {}); });</script>`;
}

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

// Makes a key and a self-signed certificate in `folder`; gives the PEM texts
// and the base64 SHA-256 of the public key, the form Chromium's
// --ignore-certificate-errors-spki-list takes.
function makeCertificate(folder) {
  const key = path.join(folder, 'key.pem');
  const cert = path.join(folder, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
    '-days', '2', '-subj', '/CN=quorvan-test-sites', '-addext', 'subjectAltName=DNS:*'], { stdio: 'ignore' });
  const certPem = fs.readFileSync(cert, 'utf8');
  const publicKey = new crypto.X509Certificate(certPem).publicKey.export({ type: 'spki', format: 'der' });
  return {
    key: fs.readFileSync(key, 'utf8'),
    cert: certPem,
    spkiHash: crypto.createHash('sha256').update(publicKey).digest('base64'),
  };
}

// Makes in `folder` a certificate authority for the run and a server
// certificate it signed for `hosts`; gives the PEM texts of the server's key
// and certificate and of the authority's certificate.
function makeTestAuthority(folder, hosts) {
  const file = (name) => path.join(folder, name);
  const openssl = (...args) => execFileSync('openssl', args, { stdio: 'ignore' });
  openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', file('ca-key.pem'), '-out', file('ca.pem'),
    '-days', '2', '-subj', '/CN=Quorvan test authority (one run)',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  openssl('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', file('key.pem'), '-out', file('server.csr'),
    '-subj', '/CN=quorvan-test-sites');
  fs.writeFileSync(file('server.ext'), [
    'basicConstraints=CA:FALSE',
    'keyUsage=critical,digitalSignature,keyEncipherment',
    'extendedKeyUsage=serverAuth',
    `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(',')}`,
  ].join('\n') + '\n');
  openssl('x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca-key.pem'),
    '-CAcreateserial', '-out', file('cert.pem'), '-days', '2', '-sha256', '-extfile', file('server.ext'));
  return {
    key: fs.readFileSync(file('key.pem'), 'utf8'),
    cert: fs.readFileSync(file('cert.pem'), 'utf8'),
    authority: fs.readFileSync(file('ca.pem'), 'utf8'),
  };
}

// Paths that are not a file's name.
const namedPaths = {
  '/': 'home.html',
  '/search': 'results.html',
  '/search/': 'results.html',
  '/url': 'forward.html',
  '/redirect': 'refresh.html',
};

// Searches answered with a page of their own instead of the results: one
// whose last focusable element is inside a frame (framelast.html, its frame
// framelink.html), and one whose beforeunload handler asks before the page
// is left (leave.html), and one that draws with WebGL and reads back what it
// drew (webgl.html), and the downloads that fail or stall (downloads.html),
// and a page with more matches than a browser counts (many.html).
const queryPages = {
  'ending in a frame': 'framelast.html', 'asks before leaving': 'leave.html', 'drawn with webgl': 'webgl.html',
  'files to download': 'downloads.html', 'thousands of matches': 'many.html',
};

function pageFor(host, url, options) {
  const asked = namedPaths[url.pathname] ?? path.basename(url.pathname);
  const searched = url.searchParams.get('q') ?? url.searchParams.get('p') ?? url.searchParams.get('query');
  const name = (asked === 'results.html' && queryPages[searched]) || asked;
  const file = path.join(siteDir, name);
  if (!/^[a-z]+\.html$/.test(name) || !fs.existsSync(file)) return null;
  const site = countrySites.find((s) => host.includes(s.match)) || { country: host, param: 'q' };
  const query = url.searchParams.get(site.param) ?? url.searchParams.get('q') ?? '';
  const values = {
    host: escapeHtml(host),
    country: site.country,
    param: site.param,
    query: escapeHtml(query),
    // As a form sends it: spaces as plus signs.
    queryUrl: encodeURIComponent(query).replace(/%20/g, '+').replace(/'/g, '%27'),
    // Where a click-through page sends the browser.
    to: escapeHtml(url.searchParams.get('q') ?? url.searchParams.get('url') ?? '/'),
    // How long the self-reloading page linked from the results goes on.
    reloadQuery: options.reloadSeconds ? `?seconds=${options.reloadSeconds}` : '',
    beacon: options.beacon && beaconPages[name] ? beaconScript(beaconPages[name]) : '',
    // The results' frame: another site's, or for a search for "busy frame" one
    // of the page's own site that keeps loading itself.
    frame: query === 'busy frame' ? '/busyframe.html' : 'https://frames.example/frame.html',
  };
  return fs.readFileSync(file, 'utf8').replace(/\{\{(\w+)\}\}/g, (_, k) => values[k] ?? '');
}

// A port on 127.0.0.1 where nothing listens: taken, then given back.
function closedPort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Starts the sites; resolves to { port, refusedPort, spkiHash, resolverRules, close }.
// `refused` names further hosts whose connections are refused. Options:
// `certificate` ({ key, cert }, from makeTestAuthority) instead of a
// self-signed one (then spkiHash is undefined); `reloadSeconds`, how long the
// self-reloading page goes on (its own default otherwise); `onRequest`, called
// with the host, the path and the Cookie header of every request as it
// arrives (a search for "cookie VALUE" sets the cookie quorvan=VALUE); `beacon`, the
// home and result pages report their load event (/loaded), and `onLoaded` is
// called with the host, the page's name and the page's time of it (ms since
// the epoch).
async function startSites(folder, refused = [], options = {}) {
  const { key, cert, spkiHash } = options.certificate ?? makeCertificate(folder);
  const server = https.createServer({ key, cert }, (req, res) => {
    const host = (req.headers.host || '').replace(/:\d+$/, '').toLowerCase();
    options.onRequest?.(host, req.url, req.headers.cookie);
    const address = new URL(req.url, `https://${host || 'localhost'}`);
    if (address.pathname === '/loaded') {
      options.onLoaded?.(host, address.searchParams.get('page') ?? '', Number(address.searchParams.get('t')));
      // An answer with a body: after an empty 204 the engine of the Linux
      // program closes the connection, so the next page would pay for a new
      // one, and the report would slow down what it measures.
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': '2', 'Cache-Control': 'no-store' });
      res.end('ok');
      return;
    }
    if (address.pathname === '/posted') {
      let posted = '';
      req.on('data', (chunk) => { posted += chunk; });
      req.on('end', () => {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
        res.end(`<!doctype html><title>Posted ${escapeHtml(posted || 'nothing')}</title><p>${escapeHtml(posted)}</p>`);
      });
      return;
    }
    if (address.pathname === '/download') {
      const how = address.searchParams.get('how');
      const headers = { 'Content-Type': 'application/octet-stream', 'Cache-Control': 'no-store',
        'Content-Disposition': 'attachment; filename="notes.txt"' };
      if (how !== 'fail' && how !== 'stall') {
        res.writeHead(200, headers);
        res.end(downloadBody);
        return;
      }
      // A part of a longer file, then a broken connection or nothing more.
      res.writeHead(200, { ...headers, 'Content-Length': String(partialSize * 16) });
      res.write('x'.repeat(partialSize));
      if (how === 'fail') setTimeout(() => res.destroy(), 500);
      return;
    }
    const body = pageFor(host, address, options);
    if (body === null) {
      res.writeHead(404, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!doctype html><title>Not found</title><p>No such fixture page.</p>');
      return;
    }
    const headers = { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' };
    // A search for "cookie VALUE" sets a cookie that lasts a day.
    const query = address.searchParams.get('q') ?? address.searchParams.get('p') ?? address.searchParams.get('query');
    const cookie = /^cookie (\w+)$/.exec(query ?? '');
    if (cookie) headers['Set-Cookie'] = `quorvan=${cookie[1]}; Max-Age=86400; Path=/; Secure`;
    const answer = () => {
      res.writeHead(200, headers);
      res.end(body);
    };
    if (req.url.includes('slowly')) setTimeout(answer, slowDelay);
    else if (req.url.includes('stalled')) {
      const timer = setTimeout(answer, stalledDelay);
      res.on('close', () => clearTimeout(timer));
    } else answer();
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  const refusedPort = await closedPort();
  return {
    port,
    refusedPort,
    spkiHash,
    // The first rule that matches wins: the refused hosts first, then every other name.
    resolverRules: [refusedHost, ...refused].map((host) => `MAP ${host} 127.0.0.1:${refusedPort}`)
      .concat([`MAP * 127.0.0.1:${port}`, 'EXCLUDE 127.0.0.1']).join(', '),
    close: () => new Promise((done) => {
      server.closeAllConnections?.();
      server.close(() => done());
    }),
  };
}

module.exports = { startSites, makeTestAuthority, refusedHost, countrySites, testHosts };
