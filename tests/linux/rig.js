'use strict';
// The Linux program's network for a test run: the test sites (../live/sites.js)
// with a certificate signed by an authority made for this run, and a proxy
// that the program reaches through https_proxy / http_proxy. The proxy tunnels
// CONNECT only for the test hosts, to the sites (the refused ones to a port
// where nothing listens), and refuses everything else, so a test never
// reaches the internet.
//
//   node tests/linux/rig.js FOLDER [--refuse HOST]... [--reload-seconds N] [--beacon]
//
// With --beacon the home and result pages report their load event (see
// ../live/sites.js), written as "sites: loaded HOST PAGE T" with the page's
// time T in ms since the epoch.
//
// Writes into FOLDER the authority (ca.pem), a bundle of the system's
// authorities and it (ca-bundle.crt), and, once everything listens,
// rig.json: { "proxy": "http://127.0.0.1:PORT", "bundle": PATH, "sitesPort": PORT }.
// Every tunnel it opens, refuses or closes, and every request the sites
// answer (and the cookies it came with), is written to standard error as one line.
// It ends on SIGTERM, SIGINT or when its standard input closes.

const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const { startSites, makeTestAuthority, refusedHost, testHosts } = require('../live/sites');

const systemBundle = '/etc/ssl/certs/ca-certificates.crt';

function parseArguments(argv) {
  const options = { folder: null, refused: [], reloadSeconds: 0, beacon: false };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--refuse' && i + 1 < argv.length) options.refused.push(argv[++i].toLowerCase());
    else if (argv[i] === '--reload-seconds' && i + 1 < argv.length) options.reloadSeconds = Number(argv[++i]);
    else if (argv[i] === '--beacon') options.beacon = true;
    else if (!options.folder && !argv[i].startsWith('--')) options.folder = argv[i];
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!options.folder) throw new Error('usage: rig.js FOLDER [--refuse HOST]... [--reload-seconds N] [--beacon]');
  return options;
}

// Where a CONNECT to `authority` goes: the sites' port, the refused port, or
// null for a host that is not a test host or a port other than 443.
function tunnelPort(authority, sites, refused) {
  const match = /^([a-z0-9.-]+):(\d+)$/i.exec(authority || '');
  if (!match || match[2] !== '443') return null;
  const host = match[1].toLowerCase();
  if (refused.includes(host)) return sites.refusedPort;
  return testHosts.includes(host) ? sites.port : null;
}

function startProxy(sites, refused) {
  const proxy = http.createServer((req, res) => {
    // Plain HTTP goes nowhere: the sites speak HTTPS only.
    console.error(`proxy: refused plain ${req.method} ${req.url}`);
    res.writeHead(403, { 'Content-Type': 'text/plain', Connection: 'close' });
    res.end('The test proxy tunnels HTTPS to the test hosts only.\n');
  });
  proxy.on('connect', (req, client, head) => {
    const port = tunnelPort(req.url, sites, refused);
    if (port === null) {
      console.error(`proxy: refused CONNECT ${req.url}`);
      client.end('HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n');
      return;
    }
    const upstream = net.connect(port, '127.0.0.1');
    upstream.once('connect', () => {
      console.error(`proxy: tunnel ${req.url}`);
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      if (head && head.length) upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.once('error', (error) => {
      console.error(`proxy: ${req.url} failed: ${error.code}`);
      if (client.writable) client.end('HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\n\r\n');
    });
    client.on('error', () => upstream.destroy());
    upstream.on('close', () => {
      console.error(`proxy: closed ${req.url}`);
      client.destroy();
    });
  });
  return new Promise((resolve, reject) => {
    proxy.once('error', reject);
    proxy.listen(0, '127.0.0.1', () => resolve(proxy));
  });
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const folder = path.resolve(options.folder);
  fs.mkdirSync(folder, { recursive: true });
  const refused = [refusedHost, ...options.refused];
  const certificate = makeTestAuthority(folder, testHosts);
  const bundle = path.join(folder, 'ca-bundle.crt');
  fs.writeFileSync(bundle, fs.readFileSync(systemBundle, 'utf8') + '\n' + certificate.authority);

  const sites = await startSites(folder, options.refused, {
    certificate,
    reloadSeconds: options.reloadSeconds,
    onRequest: (host, url, cookie) => {
      console.error(`sites: GET ${host} ${url}`);
      if (cookie) console.error(`sites: cookie ${host} ${cookie}`);
    },
    beacon: options.beacon,
    onLoaded: (host, page, time) => console.error(`sites: loaded ${host} ${page} ${time}`),
  });
  const proxy = await startProxy(sites, refused);
  const info = { proxy: `http://127.0.0.1:${proxy.address().port}`, bundle, sitesPort: sites.port };
  // Renamed into place, so a reader never sees half of it.
  fs.writeFileSync(path.join(folder, 'rig.json.part'), JSON.stringify(info));
  fs.renameSync(path.join(folder, 'rig.json.part'), path.join(folder, 'rig.json'));

  let ending = false;
  const end = async () => {
    if (ending) return;
    ending = true;
    proxy.closeAllConnections?.();
    proxy.close();
    await sites.close();
    process.exit(0);
  };
  process.on('SIGTERM', end);
  process.on('SIGINT', end);
  process.stdin.on('end', end);
  process.stdin.on('error', end);
  process.stdin.resume();
}

main().catch((error) => {
  console.error(`rig: ${error.stack || error}`);
  process.exit(2);
});
