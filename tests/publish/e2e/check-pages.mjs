// Opens published bookshelf pages in headless Chromium and checks them.
// Chromium is driven over its DevTools protocol through a pipe
// (--remote-debugging-pipe), which needs no package beyond Node itself.
//
// Usage: node check-pages.mjs <plan.json>
// The plan names the shelf folder and, relative to it:
//   pages:    every page that must load without a script error, show no
//             mark-up as text and link only to files that exist;
//   next:     {from, to}: the next link and the right arrow key of `from`
//             lead to `to`;
//   follow:   [{from, to}]: `from` has a link to `to`, and clicking it
//             opens `to` (optional);
//   searches: [{page, word, expect}]: searching `word` on the search page
//             lists exactly one page, `expect`, and shows no mark-up; when
//             `expect` is a list, the search lists exactly those pages in
//             that order once the list is complete (it fills in steps
//             after the first hits).
// With `serve` set the folder is served by an HTTP server on the loopback
// address, as from a web server, instead of being opened from the disk; a
// missing file is then an error of the page that asked for it.
// Prints one line per check and exits with 1 when any failed.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const plan = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const chromium = process.env.QFM_CHROMIUM || '/usr/bin/chromium';
const profile = mkdtempSync(join(tmpdir(), 'qfm-chromium-'));
const failures = [];

let base = null;

function fileUrl(relative) {
  if (base) return new URL(relative.split('/').map(encodeURIComponent).join('/'), base).href;
  return pathToFileURL(join(plan.shelf, relative)).href;
}

// The file an address of the shelf names; null for any other address.
function localFile(href) {
  const url = new URL(href);
  url.search = '';
  url.hash = '';
  if (url.protocol === 'file:') return fileURLToPath(url);
  if (base && url.href.startsWith(base)) return join(plan.shelf, decodeURIComponent(url.pathname));
  return null;
}

const types = {
  '.htm': 'text/html', '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml', '.xml': 'text/xml',
  '.pdf': 'application/pdf', '.txt': 'text/plain',
};

// Serves the shelf folder read-only on 127.0.0.1; never anything outside it.
function serve(root) {
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path));
    if (file === root || file.startsWith(root.endsWith(sep) ? root : root + sep)) {
      try {
        const target = statSync(file).isDirectory() ? join(file, 'index.htm') : file;
        const body = readFileSync(target);
        response.writeHead(200, { 'Content-Type': types[extname(target).toLowerCase()] || 'application/octet-stream' });
        response.end(body);
        return;
      } catch {
        // answered below
      }
    }
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Two addresses name the same file when they agree after decoding.
function samePage(a, b) {
  const plain = (u) => decodeURIComponent(new URL(u).pathname);
  return plain(a) === plain(b);
}

// Text a reader should never see: a closing tag, a tag with attributes
// (with or without its "<"), a comment or doctype, or an escaped character
// reference. A lone "<word>" may be a book's or shelf's real name.
const visibleMarkup = new RegExp([
  '</[a-z][a-z0-9]*\\s*>',
  '<?\\b[a-z][a-z0-9]*(\\s+[a-z-]+="[^"]*")+\\s*/?>',
  '<!(--|doctype)',
  '&(amp|lt|gt|quot|nbsp|#[0-9]+|#x[0-9a-f]+|[a-z]+acute|[a-z]+grave);',
].join('|'), 'i');

function markupIn(text) {
  const found = visibleMarkup.exec(text);
  return found ? `"${text.slice(Math.max(0, found.index - 30), found.index + found[0].length + 30)}"` : '';
}

function check(ok, what, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  if (!ok) failures.push(what);
}

class DevTools {
  constructor(toBrowser, fromBrowser) {
    this.toBrowser = toBrowser;
    this.nextId = 0;
    this.pending = new Map();
    this.listeners = new Set();
    let buffered = Buffer.alloc(0);
    fromBrowser.on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
        buffered = buffered.subarray(end + 1);
        this.dispatch(message);
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = ++this.nextId;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.toBrowser.write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message);
  }

  // The browser went away: nothing pending will be answered.
  abandon(reason) {
    for (const waiting of this.pending.values()) waiting.reject(new Error(reason));
    this.pending.clear();
  }

  // The first event that `accept` takes, or a failure after `ms`.
  waitFor(accept, ms, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.listeners.delete(listener);
        reject(new Error(`timed out waiting for ${what}`));
      }, ms);
      const listener = (message) => {
        if (!accept(message)) return;
        clearTimeout(timer);
        this.listeners.delete(listener);
        resolve(message);
      };
      this.listeners.add(listener);
    });
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  const server = plan.serve ? await serve(normalize(plan.shelf)) : null;
  if (server) base = `http://127.0.0.1:${server.address().port}/`;
  const browser = spawn(
    chromium,
    ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run',
      `--user-data-dir=${profile}`,
      '--remote-debugging-pipe', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let browserLog = '';
  // The browser's own log, without its complaints about a missing D-Bus.
  browser.stderr.on('data', (chunk) => {
    const lines = String(chunk).split('\n').filter((line) => line && !line.includes('dbus'));
    browserLog = (browserLog + lines.map((line) => line + '\n').join('')).slice(-4000);
  });
  const exited = new Promise((resolve) => browser.on('exit', resolve));
  const deadline = setTimeout(() => {
    console.log('FAIL the checks took longer than 120 s');
    browser.kill('SIGKILL');
    rmSync(profile, { recursive: true, force: true });
    process.exit(1);
  }, 120000);
  browser.on('error', (error) => { console.log(`FAIL cannot start ${chromium}: ${error.message}`); process.exit(1); });

  const devtools = new DevTools(browser.stdio[3], browser.stdio[4]);
  browser.on('exit', (code, signal) => devtools.abandon(`the browser ended (${signal || code})`));
  try {
    const { targetId } = await devtools.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await devtools.send('Target.attachToTarget', { targetId, flatten: true });
    const page = (method, params) => devtools.send(method, params, sessionId);
    const fromPage = (method) => (m) => m.sessionId === sessionId && m.method === method;

    const problems = [];
    devtools.listeners.add((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.exceptionThrown') {
        const d = m.params.exceptionDetails;
        problems.push(`${d.exception?.description || d.text} (${d.url || ''}:${d.lineNumber})`);
      } else if (m.method === 'Runtime.consoleAPICalled' && m.params.type === 'error') {
        problems.push(`console.error: ${m.params.args.map((a) => a.value ?? a.description).join(' ')}`);
      } else if (m.method === 'Log.entryAdded' && m.params.entry.level === 'error') {
        problems.push(`${m.params.entry.text} ${m.params.entry.url || ''}`);
      }
    });
    await page('Page.enable');
    await page('Runtime.enable');
    await page('Log.enable');

    const evaluate = async (expression) => {
      const r = await page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
      if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text);
      return r.result.value;
    };
    // Runs `act` and waits for the page it leads to; then lets deferred
    // scripts and timers settle.
    const landing = async (act) => {
      const loaded = devtools.waitFor(fromPage('Page.loadEventFired'), 15000, 'the page to load');
      await act();
      await loaded;
      await sleep(200);
      return evaluate('location.href');
    };
    const open = async (url) => {
      problems.length = 0;
      await landing(async () => {
        const r = await page('Page.navigate', { url });
        if (r.errorText) throw new Error(`${url}: ${r.errorText}`);
      });
      return [...problems];
    };

    // Each group of checks runs on its own: one that fails does not hide
    // the others.
    const group = async (what, body) => {
      try {
        await body();
      } catch (error) {
        check(false, what, error.message);
      }
    };

    const shownText = () => evaluate('document.body ? document.body.innerText : ""');
    for (const relative of plan.pages) {
      await group(`loads without errors: ${relative}`, async () => {
        const found = await open(fileUrl(relative));
        check(found.length === 0, `loads without errors: ${relative}`, found.join(' | '));
        const markup = markupIn(await shownText());
        check(markup === '', `shows no mark-up as text: ${relative}`, markup);
        const targets = await evaluate(
          `Array.from(document.querySelectorAll('a[href]')).map(a => a.href)`);
        const missing = targets.filter((href) => {
          const file = localFile(href);
          return file !== null && !existsSync(file);
        });
        check(missing.length === 0, `links reach existing files: ${relative}`, [...new Set(missing)].join(', '));
      });
    }

    for (const link of plan.follow || []) {
      await group(`link from ${link.from} to ${link.to}`, async () => {
        await open(fileUrl(link.from));
        const hrefs = await evaluate(`Array.from(document.querySelectorAll('a[href]')).map(a => a.href)`);
        const index = hrefs.findIndex((h) => samePage(h, fileUrl(link.to)));
        check(index >= 0, `${link.from} links to ${link.to}`, index >= 0 ? '' : hrefs.join(', '));
        if (index < 0) return;
        const landed = await landing(() => evaluate(`document.querySelectorAll('a[href]')[${index}].click()`));
        check(samePage(landed, fileUrl(link.to)), `clicking the link on ${link.from} opens ${link.to}`, landed);
      });
    }

    const { from, to } = plan.next;
    await group(`next link of ${from}`, async () => {
      await open(fileUrl(from));
      const href = await evaluate(`(document.querySelector('a[rel~="next"]') || {}).href || ''`);
      check(href !== '' && samePage(href, fileUrl(to)), `next link of ${from}`, href);
      const clicked = await landing(() => evaluate(`document.querySelector('a[rel~="next"]').click()`));
      check(samePage(clicked, fileUrl(to)), `clicking next on ${from} opens ${to}`, clicked);
    });

    await group(`right arrow on ${from}`, async () => {
      await open(fileUrl(from));
      const keyed = await landing(async () => {
        for (const type of ['keyDown', 'keyUp'])
          await page('Input.dispatchKeyEvent', { type, key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 });
      });
      check(samePage(keyed, fileUrl(to)), `right arrow on ${from} opens ${to}`, keyed);
    });

    for (const { page: searchPage, word, expect } of plan.searches) {
      await group(`search for "${word}"`, async () => {
        const found = await open(`${fileUrl(searchPage)}?q=${encodeURIComponent(word)}`);
        const listHits = () => evaluate(
          `Array.from(document.querySelectorAll('a[href]')).map(a => a.href).filter(h => /\\/slide\\d+\\.htm$/.test(h))`);
        let hits = await listHits();
        if (Array.isArray(expect)) {
          // Waits until the list stops growing; the status says how many
          // pages were found.
          for (let settled = 0, wait = 0; settled < 3 && wait < 200; wait++) {
            await sleep(50);
            const more = await listHits();
            settled = more.length === hits.length ? settled + 1 : 0;
            hits = more;
          }
          const status = await evaluate(`(document.getElementById('qf-search-status') || {}).textContent || ''`);
          check(status.includes(String(expect.length)), `search for "${word}" counts ${expect.length} pages`, status);
          let wrong = -1;
          for (let i = 0; wrong < 0 && i < Math.max(hits.length, expect.length); i++) {
            if (i >= hits.length || i >= expect.length || !samePage(hits[i], fileUrl(expect[i]))) wrong = i;
          }
          check(wrong < 0, `search for "${word}" lists all ${expect.length} pages in order`,
            wrong < 0 ? '' : `${hits.length} listed, first difference at ${wrong + 1}: ${hits[wrong] || 'none'}`);
        } else {
          check(hits.length === 1 && samePage(hits[0], fileUrl(expect)),
            `search for "${word}" finds only ${expect}`, hits.join(', ') || 'no hit');
        }
        // Also the errors of the steps that came after the load.
        check(found.length === 0 && problems.length === 0, `search for "${word}" runs without errors`,
          problems.join(' | '));
        // The text of every hit: innerText leaves out the hits the browser
        // has not drawn yet (those far below the screen).
        const results = await evaluate(`(document.getElementById('qf-results') || {}).textContent || ''`);
        const markup = markupIn(results);
        check(markup === '', `results for "${word}" show no mark-up`, markup);
      });
    }
  } catch (error) {
    check(false, 'browser session', `${error.message}\n${browserLog}`);
  } finally {
    devtools.send('Browser.close').catch(() => {});
    const killer = setTimeout(() => browser.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(killer);
    clearTimeout(deadline);
    rmSync(profile, { recursive: true, force: true });
    if (server) server.close();
  }
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
