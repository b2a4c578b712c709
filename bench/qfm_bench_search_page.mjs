// Times the search page of a published shelf in headless Chromium: a rare
// word and a word found on every page, each searched ROUNDS times, one page
// load per search as a reader's query does. Prints milliseconds; it is no
// test and asserts nothing.
//
//   node bench/qfm_bench_search_page.mjs [--build BUILD_DIR] [--books 100]
//        [--pages 20] [--out DIR] [--rounds 9] [--serve]
//        [--rare WORD] [--common WORD]
//
// The shelf is made by BUILD_DIR/bench/qfm_bench_publish (N books x M pages,
// 2,000 pages by default) in --out, or in a temporary folder. The timed page
// is a copy of the shelf's search.htm, search.bench.htm, with two marks
// added: one before qframe_urls.js runs and one between it and qfsearch.js
// (deferred scripts run in their document order). An observer started at
// the second mark notes when the first hit enters the result list and when
// the last one does. Reported, as median and best of the rounds:
//   page ready     from the start of the navigation until the page is
//                  parsed and its deferred scripts begin: the browser's
//                  own work, the same for every word;
//   data + search  from then to the first hits in the list: loading the
//                  shelf's texts (qframe_urls.js), building the index, the
//                  search and the first hits (the answer's time);
//   search script  the same from the start of qfsearch.js;
//   all hits       from the start of qfsearch.js to the last hit listed.
// With --serve the shelf is served by an HTTP server on the loopback
// address instead of being opened from the disk.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

function options() {
  const o = { build: 'build', books: 100, pages: 20, out: '', rounds: 9, serve: false, rare: '', common: 'menu' };
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i++) {
    const name = args[i].replace(/^--/, '');
    if (name === 'serve') { o.serve = true; continue; }
    if (!(name in o) || i + 1 >= args.length) {
      console.error(`unknown or incomplete argument ${args[i]}`);
      process.exit(2);
    }
    const value = args[++i];
    o[name] = typeof o[name] === 'number' ? Number(value) : value;
  }
  // qfm_bench_publish gives page p of book n the word "word<n>x<p>".
  if (!o.rare) o.rare = `word${Math.ceil(o.books / 2)}x${Math.ceil(o.pages / 2)}`;
  return o;
}

function makeShelf(o) {
  const publish = resolve(o.build, 'bench', 'qfm_bench_publish');
  if (!existsSync(publish)) {
    console.error(`${publish} is missing: build the benchmarks first`);
    process.exit(1);
  }
  const out = o.out ? resolve(o.out) : mkdtempSync(join(tmpdir(), 'qfm-search-page-'));
  console.log(`making a shelf of ${o.books} x ${o.pages} pages in ${out}`);
  const made = spawnSync(publish, ['--books', String(o.books), '--pages', String(o.pages), '--out', out],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  if (made.status !== 0) {
    console.error('qfm_bench_publish failed');
    process.exit(1);
  }
  return out;
}

// search.htm with the two marks and the observer that notes the hits.
function benchPage(shelf) {
  const page = readFileSync(join(shelf, 'search.htm'), 'utf8');
  const observer = `
performance.mark('qf-search');
window.qfBench = { first: 0, last: 0, listed: 0 };
(function () {
  var results = document.getElementById('qf-results');
  new MutationObserver(function () {
    var now = performance.now();
    if (!qfBench.first && results.firstChild) qfBench.first = now;
    qfBench.last = now;
    qfBench.listed = results.children.length;
  }).observe(results, { childList: true });
}());`;
  writeFileSync(join(shelf, 'qf-bench-data.js'), "performance.mark('qf-data');\n");
  writeFileSync(join(shelf, 'qf-bench-search.js'), observer);
  const marked = page
    .replace(/<script src="qframe_urls\.js"/, '<script src="qf-bench-data.js" defer></script>$&')
    .replace(/<script src="qfsearch\.js"/, '<script src="qf-bench-search.js" defer></script>$&');
  if (marked === page || !marked.includes('qf-bench-search.js')) {
    console.error('search.htm does not load qframe_urls.js and qfsearch.js as expected');
    process.exit(1);
  }
  writeFileSync(join(shelf, 'search.bench.htm'), marked);
}

function serve(root) {
  const types = { '.htm': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };
  const server = createServer((request, response) => {
    const file = normalize(join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (file.startsWith(root + sep) && existsSync(file) && statSync(file).isFile()) {
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      response.end(readFileSync(file));
    } else {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// A DevTools client over --remote-debugging-pipe (messages end with NUL).
function devtools(browser) {
  let id = 0;
  const pending = new Map();
  const listeners = new Set();
  let buffered = Buffer.alloc(0);
  browser.stdio[4].on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    let end;
    while ((end = buffered.indexOf(0)) >= 0) {
      const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
      buffered = buffered.subarray(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        const { ok, fail } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) fail(new Error(message.error.message));
        else ok(message.result);
      } else {
        for (const listener of [...listeners]) listener(message);
      }
    }
  });
  const send = (method, params = {}, sessionId) => new Promise((ok, fail) => {
    pending.set(++id, { ok, fail });
    browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  });
  const next = (accept, ms) => new Promise((ok, fail) => {
    const timer = setTimeout(() => { listeners.delete(listener); fail(new Error('timed out')); }, ms);
    const listener = (m) => { if (accept(m)) { clearTimeout(timer); listeners.delete(listener); ok(m); } };
    listeners.add(listener);
  });
  return { send, next };
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const o = options();
  // A shelf in --out that has a search page is timed as it stands.
  const kept = o.out && existsSync(join(o.out, 'search.htm'));
  const shelf = kept ? resolve(o.out) : makeShelf(o);
  benchPage(shelf);
  const server = o.serve ? await serve(shelf) : null;
  const address = server ? `http://127.0.0.1:${server.address().port}/search.bench.htm`
    : pathToFileURL(join(shelf, 'search.bench.htm')).href;

  const profile = mkdtempSync(join(tmpdir(), 'qfm-chromium-'));
  const browser = spawn(process.env.QFM_CHROMIUM || '/usr/bin/chromium',
    ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', `--user-data-dir=${profile}`,
      '--remote-debugging-pipe', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  const exited = new Promise((done) => browser.on('exit', done));
  const { send, next } = devtools(browser);
  try {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const page = (method, params) => send(method, params, sessionId);
    await page('Page.enable');
    const evaluate = async (expression) =>
      (await page('Runtime.evaluate', { expression, returnByValue: true })).result.value;

    console.log(`${o.serve ? 'served' : 'from disk'}, ${o.rounds} rounds, milliseconds as median (best)`);
    console.log('word                   hits      page ready   data + search   search script       all hits');
    for (const word of [o.rare, o.common]) {
      const rows = [];
      let hits = 0;
      for (let round = 0; round <= o.rounds; round++) {
        const loaded = next((m) => m.sessionId === sessionId && m.method === 'Page.loadEventFired', 30000);
        await page('Page.navigate', { url: `${address}?q=${encodeURIComponent(word)}` });
        await loaded;
        // The later hits come in batches after the load: wait until the
        // list holds as many as the status counts.
        let shown;
        for (let wait = 0; wait < 600; wait++) {
          shown = await evaluate(`({ bench: window.qfBench, status: document.getElementById('qf-search-status').textContent,
            search: performance.getEntriesByName('qf-search')[0].startTime,
            data: performance.getEntriesByName('qf-data')[0].startTime })`);
          hits = parseInt(shown.status.replace(/^\D+/, ''), 10) || 0;
          if (shown.bench && shown.bench.first && shown.bench.listed >= hits) break;
          await sleep(50);
        }
        if (!shown.bench || !shown.bench.first) throw new Error(`no hit for "${word}": ${shown.status}`);
        // The first round fills the browser's caches and is not counted.
        if (round > 0) {
          rows.push([shown.data, shown.bench.first - shown.data, shown.bench.first - shown.search,
            shown.bench.last - shown.search]);
        }
      }
      const cell = (k) => {
        const values = rows.map((r) => r[k]);
        return `${median(values).toFixed(1)} (${Math.min(...values).toFixed(1)})`.padStart(16);
      };
      console.log(`${word.padEnd(20)} ${String(hits).padStart(6)}${cell(0)}${cell(1)}${cell(2)}${cell(3)}`);
    }
  } finally {
    send('Browser.close').catch(() => {});
    const killer = setTimeout(() => browser.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(killer);
    rmSync(profile, { recursive: true, force: true });
    if (server) server.close();
    if (!o.out) rmSync(shelf, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
