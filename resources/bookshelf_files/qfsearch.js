/*
 * Search of a bookshelf. qframe_urls.js, written with the table of
 * contents, declares three things this script reads:
 *   urls        the address of every book, relative to the shelf, in the
 *               order of the table of contents (the last entry is empty);
 *   qframeText  one entry per page: the index of the page's book in urls
 *               (two characters, right-aligned), a blank and the page's
 *               text in lower case; a book's entries follow its page order;
 *   noiseWords  a regular expression matching a common word between blanks.
 * The words of the query are taken from the address (search.htm?q=...), so
 * the search form works the same from disk and from a web server. In the
 * web copy of a shelf every blank of a folder name became "_"; its script
 * then also sets short_urls to true.
 */
(function () {
  'use strict';

  var status = document.getElementById('qf-search-status');
  var results = document.getElementById('qf-results');
  var input = document.getElementById('qf-q');
  if (!status || !results || !input) {
    return;
  }

  function say(key, count) {
    var text = status.getAttribute('data-' + key) || '';
    status.textContent = text.replace('{n}', String(count));
  }

  function escapeRegExp(word) {
    return word.replace(/[.*+?^${}()|[\]\\\/-]/g, '\\$&');
  }

  var renamed = typeof short_urls !== 'undefined' && short_urls === true;

  // The address of book i relative to the shelf (or to its web copy).
  function bookUrl(i) {
    return renamed ? urls[i].replace(/ /g, '_') : urls[i];
  }

  function pad(n) {
    return n < 10 ? '0' + n : String(n);
  }

  // A book's address with every folder name escaped for a link.
  function bookHref(url) {
    return url.split('/').map(encodeURIComponent).join('/');
  }

  // Book names and page titles from the catalogue the page carries. Only
  // the books of the hits shown are read, when their first hit is shown.
  function catalogue() {
    var lists = {};
    var all = document.querySelectorAll('#qf-catalogue > ol');
    for (var i = 0; i < all.length; i++) {
      lists[all[i].getAttribute('data-url')] = all[i];
    }
    var books = {};
    return function (url) {
      if (!Object.prototype.hasOwnProperty.call(books, url)) {
        var list = Object.prototype.hasOwnProperty.call(lists, url) ? lists[url] : null;
        books[url] = list ? {
          title: list.getAttribute('data-title'),
          where: list.getAttribute('data-where'),
          folder: list.getAttribute('data-pages') || '',
          pages: list.getElementsByTagName('li')
        } : null;
      }
      return books[url];
    };
  }

  // The index of the shelf's pages, built once per page load: for every
  // entry of qframeText that names a book, the book, the page number (the
  // entry's place among the entries of its book) and where the page's text
  // begins in the entry. A query looks its words up in the entries from
  // there, so no page's text is copied until it is a hit.
  function buildIndex() {
    var index = { entries: [], book: [], page: [], start: [] };
    var seen = {};
    var prefix = /^\s*(\d+) ?/;
    for (var i = 0; i < qframeText.length; i++) {
      var entry = qframeText[i];
      if (typeof entry !== 'string' || entry === '') {
        continue;
      }
      var match = prefix.exec(entry);
      if (!match) {
        continue;
      }
      var book = parseInt(match[1], 10);
      seen[book] = (seen[book] || 0) + 1;
      if (book < urls.length && urls[book]) {
        index.entries.push(entry);
        index.book.push(book);
        index.page.push(seen[book]);
        index.start.push(match[0].length);
      }
    }
    return index;
  }

  // How often `word` occurs in `text` from `start` on, without overlaps (as
  // a global pattern of the word counts it).
  function occurrences(text, word, start) {
    var n = 0;
    for (var at = text.indexOf(word, start); at >= 0; at = text.indexOf(word, at + word.length)) {
      n++;
    }
    return n;
  }

  function queryWords(query) {
    var words = query.toLowerCase().split(/\s+/);
    var kept = [];
    var dropped = 0;
    for (var i = 0; i < words.length; i++) {
      var word = words[i];
      if (word.length < 2) {
        continue;
      }
      if (typeof noiseWords !== 'undefined' && noiseWords instanceof RegExp &&
          noiseWords.test(' ' + word + ' ')) {
        dropped++;
        continue;
      }
      if (kept.indexOf(word) < 0) {
        kept.push(word);
      }
    }
    return { words: kept, dropped: dropped };
  }

  // A short stretch of the page text around the first hit, with every hit
  // marked. Built from text nodes only: page text never becomes markup.
  function snippet(text, patterns) {
    var first = text.length;
    for (var i = 0; i < patterns.length; i++) {
      patterns[i].lastIndex = 0;
      var m = patterns[i].exec(text);
      if (m && m.index < first) {
        first = m.index;
      }
    }
    var start = Math.max(0, first - 60);
    var end = Math.min(text.length, start + 220);
    var part = text.slice(start, end);
    var all = new RegExp(patterns.map(function (p) { return p.source; }).join('|'), 'g');
    var out = document.createElement('p');
    out.className = 'qf-result-text';
    if (start > 0) {
      out.appendChild(document.createTextNode('…'));
    }
    var last = 0;
    var hit;
    while ((hit = all.exec(part)) !== null) {
      if (hit[0] === '') {
        all.lastIndex++;
        continue;
      }
      out.appendChild(document.createTextNode(part.slice(last, hit.index)));
      var mark = document.createElement('mark');
      mark.textContent = hit[0];
      out.appendChild(mark);
      last = hit.index + hit[0].length;
    }
    out.appendChild(document.createTextNode(part.slice(last)));
    if (end < text.length) {
      out.appendChild(document.createTextNode('…'));
    }
    return out;
  }

  function lastName(url) {
    var name = url.split('/').pop();
    return /^[A-z]\d /.test(name) ? name.slice(3) : name;
  }

  // The first hits are shown at once. The others follow in small steps,
  // one step a frame after the first hits were drawn: a word found on every
  // page of a large shelf then never holds the page's main thread long
  // enough to keep the reader's keys, clicks and scrolling waiting, and
  // each frame lays out only the few hits added since the last.
  var FIRST_HITS = 20;
  var STEP_MS = 4;
  var STEP_MAX = 60;

  // Runs `next` once after the coming frame was drawn; a page whose frames
  // are not drawn (hidden, in the background) goes on through a timer.
  function afterFrame(next) {
    var done = false;
    var go = function () {
      if (!done) {
        done = true;
        next();
      }
    };
    requestAnimationFrame(function () { setTimeout(go, 0); });
    setTimeout(go, 100);
  }

  function show(hits, patterns, bookInfo) {
    var next = 0;
    results.textContent = '';
    // Adds hits until `size` were added or the step has taken `ms`.
    var add = function (size, ms) {
      var items = document.createDocumentFragment();
      var end = Math.min(hits.length, next + size);
      var until = performance.now() + ms;
      while (next < end) {
        items.appendChild(resultItem(hits[next], patterns, bookInfo));
        next++;
        if (performance.now() >= until) {
          break;
        }
      }
      results.appendChild(items);
    };
    var step = function () {
      add(STEP_MAX, STEP_MS);
      if (next < hits.length) {
        afterFrame(step);
      }
    };
    add(FIRST_HITS, Infinity);
    if (next < hits.length) {
      afterFrame(step);
    }
  }

  function resultItem(hit, patterns, bookInfo) {
    var pageWord = status.getAttribute('data-page') || 'Page';
    var url = bookUrl(hit.book);
    var info = bookInfo(url) || { title: lastName(url), where: '', folder: '', pages: [] };
    var pageTitle = info.pages[hit.page - 1] ? info.pages[hit.page - 1].textContent : '';

    var item = document.createElement('li');
    item.className = 'qf-result';
    var link = document.createElement('a');
    link.className = 'qf-result-link';
    // A final book is read in its final copy.
    link.href = bookHref(url) + '/' + info.folder + 'slide' + pad(hit.page) + '.htm';
    link.textContent = pageTitle || (pageWord + ' ' + hit.page);
    var heading = document.createElement('h2');
    heading.appendChild(link);
    item.appendChild(heading);

    var where = document.createElement('p');
    where.className = 'qf-result-where';
    where.textContent = info.title + ' · ' + pageWord + ' ' + hit.page + (info.where ? ' · ' + info.where : '');
    item.appendChild(where);
    item.appendChild(snippet(hit.text, patterns));
    return item;
  }

  function run(query) {
    input.value = query;
    if (typeof urls === 'undefined' || typeof qframeText === 'undefined') {
      say('missing');
      return;
    }
    if (query.trim() === '') {
      return;
    }
    var parsed = queryWords(query);
    if (parsed.words.length === 0) {
      say(parsed.dropped > 0 ? 'noise' : 'short');
      return;
    }
    var patterns = parsed.words.map(function (w) { return new RegExp(escapeRegExp(w), 'g'); });
    var words = parsed.words;
    var index = buildIndex();
    var hits = [];
    for (var i = 0; i < index.entries.length; i++) {
      var entry = index.entries[i];
      var start = index.start[i];
      var score = 0;
      for (var j = 0; j < words.length; j++) {
        var n = occurrences(entry, words[j], start);
        if (n === 0) {
          score = 0;
          break;
        }
        score += n;
      }
      if (score > 0) {
        hits.push({ book: index.book[i], page: index.page[i], text: entry.slice(start), score: score });
      }
    }
    hits.sort(function (a, b) {
      return b.score - a.score || a.book - b.book || a.page - b.page;
    });
    say(hits.length === 0 ? 'none' : hits.length === 1 ? 'one' : 'many', hits.length);
    show(hits, patterns, catalogue());
  }

  function queryFromAddress() {
    var match = /[?&]q=([^&#]*)/.exec(window.location.search);
    if (!match) {
      return '';
    }
    try {
      return decodeURIComponent(match[1].replace(/\+/g, ' '));
    } catch (e) {
      return '';
    }
  }

  run(queryFromAddress());
  if (input.value === '') {
    input.focus();
  }
}());
