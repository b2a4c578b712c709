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

  // Book names and page titles from the catalogue the page carries.
  function readCatalogue() {
    var books = {};
    var lists = document.querySelectorAll('#qf-catalogue > ol');
    for (var i = 0; i < lists.length; i++) {
      var titles = [];
      var items = lists[i].querySelectorAll('li');
      for (var j = 0; j < items.length; j++) {
        titles.push(items[j].textContent);
      }
      books[lists[i].getAttribute('data-url')] = {
        title: lists[i].getAttribute('data-title'),
        where: lists[i].getAttribute('data-where'),
        folder: lists[i].getAttribute('data-pages') || '',
        pages: titles
      };
    }
    return books;
  }

  // Every page of the index as {book, page, text}; the page number is the
  // entry's place among the entries of its book.
  function readIndex() {
    var pages = [];
    var seen = {};
    for (var i = 0; i < qframeText.length; i++) {
      var entry = qframeText[i];
      if (typeof entry !== 'string' || entry === '') {
        continue;
      }
      var match = /^\s*(\d+) ?([\s\S]*)$/.exec(entry);
      if (!match) {
        continue;
      }
      var book = parseInt(match[1], 10);
      seen[book] = (seen[book] || 0) + 1;
      if (book < urls.length && urls[book]) {
        pages.push({ book: book, page: seen[book], text: match[2] });
      }
    }
    return pages;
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

  function count(text, pattern) {
    pattern.lastIndex = 0;
    var n = 0;
    while (pattern.exec(text)) {
      n++;
    }
    return n;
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

  // The first hits are shown at once; the others follow in batches, so a
  // word found on every page of a large shelf does not hold the page up.
  var FIRST_HITS = 20;
  var HITS_PER_BATCH = 200;

  function show(hits, patterns, catalogue) {
    var next = 0;
    results.textContent = '';
    var batch = function (size) {
      var items = document.createDocumentFragment();
      var end = Math.min(hits.length, next + size);
      for (; next < end; next++) {
        items.appendChild(resultItem(hits[next], patterns, catalogue));
      }
      results.appendChild(items);
      if (next < hits.length) {
        setTimeout(function () { batch(HITS_PER_BATCH); }, 0);
      }
    };
    batch(FIRST_HITS);
  }

  function resultItem(hit, patterns, catalogue) {
    var pageWord = status.getAttribute('data-page') || 'Page';
    var url = bookUrl(hit.book);
    var info = catalogue[url] || { title: lastName(url), where: '', folder: '', pages: [] };
    var pageTitle = info.pages[hit.page - 1] || '';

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
    var hits = [];
    var pages = readIndex();
    for (var i = 0; i < pages.length; i++) {
      var score = 0;
      for (var j = 0; j < patterns.length; j++) {
        // A plain look-up turns most pages away before any pattern runs.
        var n = pages[i].text.indexOf(parsed.words[j]) < 0 ? 0 : count(pages[i].text, patterns[j]);
        if (n === 0) {
          score = 0;
          break;
        }
        score += n;
      }
      if (score > 0) {
        pages[i].score = score;
        hits.push(pages[i]);
      }
    }
    hits.sort(function (a, b) {
      return b.score - a.score || a.book - b.book || a.page - b.page;
    });
    say(hits.length === 0 ? 'none' : hits.length === 1 ? 'one' : 'many', hits.length);
    show(hits, patterns, readCatalogue());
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
