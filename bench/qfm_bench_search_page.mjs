// Times the search page of a published shelf in headless Chromium: a rare
// word and a word found on every page, each searched ROUNDS times, one page
// load per search as a reader's query does, beside the same page with its
// scripts removed (the navigation's own floor). Prints milliseconds and
// ratios; it is no test and asserts nothing.
//
//   node bench/qfm_bench_search_page.mjs [--build BUILD_DIR] [--books 100]
//        [--pages 20] [--out DIR] [--rounds 9] [--serve]
//        [--rare WORD] [--common WORD]
//
// The shelf is made by BUILD_DIR/bench/qfm_bench_publish (N books x M pages,
// 2,000 pages by default) in --out, or in a temporary folder; BUILD_DIR is
// the build folder beside this script's folder unless given. The timed page
// is a copy of the shelf's search.htm, search.bench.htm, with two marks
// added: one before qframe_urls.js runs and one between it and qfsearch.js
// (deferred scripts run in their document order). An observer started at
// the second mark notes when the first hit enters the result list and when
// the last one does. The reference page, search.bare.htm, is search.htm
// without any script. A probe put into every page before its own scripts
// notes the frames drawn and the main thread's long tasks. Reported, as
// median and best of the rounds:
//   page ready     from the start of the navigation until the page is
//                  parsed and its deferred scripts begin: the browser's
//                  own work, the same for every word;
//   data + search  from then to the first hits in the list: loading the
//                  shelf's texts (qframe_urls.js), building the index, the
//                  search and the first hits (the answer's time);
//   search script  the same from the start of qfsearch.js;
//   all hits       from the start of qfsearch.js to the last hit listed;
//   hits shown     from the start of the navigation (the reader's Enter) to
//                  the first frame drawn after the page was parsed with its
//                  first hits (for the bare page: after it was parsed);
//   ratio          hits shown over the bare page's;
//   longest task   the longest task on the page's main thread that began
//                  after the first hits were listed (the browser reports
//                  tasks of 50 ms and more; "-" for none);
//   frame gap      the longest time between two frames after the first
//                  hits until the last hit was listed and drawn.
// With --serve the shelf is served by an HTTP server on the loopback
// address instead of being opened from the disk.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

function options() {
  const o = { build: resolve(dirname(fileURLToPath(import.meta.url)), '..', 'build'), books: 100, pages: 20, out: '', rounds: 9, serve: false, rare: '', common: 'menu' };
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

// search.htm without its scripts: what the browser alone needs to show it.
function barePage(shelf) {
  const page = readFileSync(join(shelf, 'search.htm'), 'utf8');
  const bare = page.replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, '');
  if (bare.includes('<script')) {
    console.error('search.htm has a script that cannot be removed');
    process.exit(1);
  }
  writeFileSync(join(shelf, 'search.bare.htm'), bare);
}

// Put into every page before its own scripts: notes when the page was
// parsed, the first frame drawn after that (and after the first hits,
// which the deferred search lists before the page counts as parsed), every
// later frame, and the long tasks of the main thread.
const probe = `(function () {
  var p = window.qfProbe = { parsed: 0, shown: 0, frames: [], tasks: [] };
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (e) { p.tasks.push([e.startTime, e.duration]); });
    }).observe({ type: 'longtask', buffered: true });
  } catch (e) {}
  var frame = function () {
    p.frames.push(performance.now());
    if (p.frames.length < 3000) requestAnimationFrame(frame);
  };
  document.addEventListener('DOMContentLoaded', function () {
    p.parsed = performance.now();
    requestAnimationFrame(function () {
      // After the frame's own work: the end of the task that drew it.
      var c = new MessageChannel();
      c.port1.onmessage = function () { p.shown = performance.now(); };
      c.port2.postMessage(0);
      frame();
    });
  });
}());`;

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
  barePage(shelf);
  const server = o.serve ? await serve(shelf) : null;
  const address = (name) => (server ? `http://127.0.0.1:${server.address().port}/${name}`
    : pathToFileURL(join(shelf, name)).href);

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
    await page('Page.addScriptToEvaluateOnNewDocument', { source: probe });
    const evaluate = async (expression) =>
      (await page('Runtime.evaluate', { expression, returnByValue: true })).result.value;
    const open = async (url) => {
      const loaded = next((m) => m.sessionId === sessionId && m.method === 'Page.loadEventFired', 30000);
      await page('Page.navigate', { url });
      await loaded;
    };

    // The bare page and the two words in turn, round after round, so that
    // the machine's drift falls on all three alike.
    const words = [o.rare, o.common];
    const bare = [];
    const rows = words.map(() => []);
    const hits = words.map(() => 0);
    for (let round = 0; round <= o.rounds; round++) {
      await open(address('search.bare.htm'));
      let probed;
      for (let wait = 0; wait < 600; wait++) {
        probed = await evaluate('window.qfProbe');
        if (probed && probed.shown) break;
        await sleep(20);
      }
      if (!probed || !probed.shown) throw new Error('the bare page drew no frame');
      // The first round fills the browser's caches and is not counted.
      if (round > 0) bare.push(probed.shown);

      for (let w = 0; w < words.length; w++) {
        const word = words[w];
        await open(`${address('search.bench.htm')}?q=${encodeURIComponent(word)}`);
        // The later hits come in steps after the load: wait until the list
        // holds as many as the status counts and a frame showed the last.
        let shown;
        for (let wait = 0; wait < 600; wait++) {
          shown = await evaluate(`({ bench: window.qfBench, probe: window.qfProbe,
            status: document.getElementById('qf-search-status').textContent,
            search: performance.getEntriesByName('qf-search')[0].startTime,
            data: performance.getEntriesByName('qf-data')[0].startTime })`);
          hits[w] = parseInt(shown.status.replace(/^\D+/, ''), 10) || 0;
          const { bench, probe: p } = shown;
          if (bench && bench.first && bench.listed >= hits[w] && p.shown &&
              p.frames.length && p.frames[p.frames.length - 1] > bench.last) break;
          await sleep(50);
        }
        const { bench, probe: p } = shown;
        if (!bench || !bench.first) throw new Error(`no hit for "${word}": ${shown.status}`);
        if (round === 0) continue;
        const longest = Math.max(0, ...p.tasks.filter(([start]) => start >= bench.first).map(([, d]) => d));
        // Frames from the first hits until the one that showed the last.
        const lastFrame = p.frames.findIndex((t) => t > bench.last);
        const frames = [bench.first, ...p.frames.slice(0, lastFrame + 1).filter((t) => t > bench.first)];
        let gap = 0;
        for (let i = 1; i < frames.length; i++) gap = Math.max(gap, frames[i] - frames[i - 1]);
        rows[w].push([shown.data, bench.first - shown.data, bench.first - shown.search,
          bench.last - shown.search, p.shown, longest, gap]);
      }
    }

    const stat = (values) => `${median(values).toFixed(1)} (${Math.min(...values).toFixed(1)})`;
    const cell = (rs, k) => stat(rs.map((r) => r[k])).padStart(16);
    // Other work on the machine stretches the page's tasks: say how busy it was.
    console.log(`${o.serve ? 'served' : 'from disk'}, ${o.rounds} rounds, milliseconds as median (best); ` +
      `load average ${loadavg()[0].toFixed(1)} on ${availableParallelism()} cores`);
    console.log('word                   hits      page ready   data + search   search script       all hits');
    words.forEach((word, w) => console.log(
      `${word.padEnd(20)} ${String(hits[w]).padStart(6)}${cell(rows[w], 0)}${cell(rows[w], 1)}${cell(rows[w], 2)}${cell(rows[w], 3)}`));
    console.log('');
    console.log('Enter to hits shown beside the page without its scripts; longest task and frame gap');
    console.log('after the first hits as median (worst)');
    console.log('page                   hits      hits shown   ratio    longest task       frame gap');
    const worst = (values) => {
      const text = (v) => (v > 0 ? v.toFixed(1) : '-');
      return `${text(median(values))} (${text(Math.max(...values))})`.padStart(16);
    };
    console.log(`${'(no scripts)'.padEnd(20)} ${''.padStart(6)}${stat(bare).padStart(16)}`);
    words.forEach((word, w) => {
      const shownAt = rows[w].map((r) => r[4]);
      const ratio = (median(shownAt) / median(bare)).toFixed(2);
      console.log(`${word.padEnd(20)} ${String(hits[w]).padStart(6)}${stat(shownAt).padStart(16)}${ratio.padStart(8)}` +
        `${worst(rows[w].map((r) => r[5]))}${worst(rows[w].map((r) => r[6]))}`);
    });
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
