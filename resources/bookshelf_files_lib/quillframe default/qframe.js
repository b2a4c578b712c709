/*
 * Reader behaviour shared by every bookshelf page:
 *  - the arrow keys turn the pages of a book (the page's rel="prev" and
 *    rel="next" links);
 *  - the style button switches to larger text, remembered between pages;
 *  - print buttons, and the thumbnails/titles switch of a book's contents;
 *  - a thumbnail that does not load is replaced by its fallback picture.
 * Everything here only adds to pages that work without it.
 */
(function () {
  'use strict';

  var root = document.documentElement;
  root.classList.add('qf-js');

  // Pages opened from disk may not be allowed storage; the reader then
  // simply gets the default each time.
  function remember(key, value) {
    try { window.localStorage.setItem(key, value); } catch (e) { /* not kept */ }
  }
  function recall(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return null; }
  }

  if (recall('qf-large') === '1') {
    root.classList.add('qf-large');
  }

  function isTyping(target) {
    if (!target || !target.tagName) {
      return false;
    }
    var tag = target.tagName.toLowerCase();
    return tag === 'input' || tag === 'textarea' || tag === 'select' || target.isContentEditable;
  }

  function linkTo(rel) {
    return document.querySelector('a[rel="' + rel + '"]') || document.querySelector('link[rel="' + rel + '"]');
  }

  function onKey(event) {
    if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) {
      return;
    }
    if (isTyping(event.target) || document.body.classList.contains('qf-show')) {
      return;
    }
    var rel = null;
    if (event.key === 'ArrowLeft') {
      rel = 'prev';
    } else if (event.key === 'ArrowRight') {
      rel = 'next';
    }
    if (!rel) {
      return;
    }
    var link = linkTo(rel);
    if (link && link.getAttribute('href')) {
      event.preventDefault();
      window.location.href = link.href;
    }
  }

  function setUpStyleButtons() {
    var buttons = document.querySelectorAll('.qf-style-toggle');
    function show() {
      var large = root.classList.contains('qf-large');
      for (var i = 0; i < buttons.length; i++) {
        buttons[i].setAttribute('aria-pressed', large ? 'true' : 'false');
      }
    }
    for (var i = 0; i < buttons.length; i++) {
      buttons[i].hidden = false;
      buttons[i].addEventListener('click', function () {
        var large = root.classList.toggle('qf-large');
        remember('qf-large', large ? '1' : '0');
        show();
      });
    }
    show();
  }

  function setUpPrintButtons() {
    var buttons = document.querySelectorAll('[data-qf-print]');
    for (var i = 0; i < buttons.length; i++) {
      buttons[i].hidden = false;
      buttons[i].addEventListener('click', function () { window.print(); });
    }
  }

  function setUpViewSwitch() {
    var group = document.querySelector('.qf-view-switch');
    var list = document.querySelector('.qf-pages');
    if (!group || !list) {
      return;
    }
    var buttons = group.querySelectorAll('[data-qf-view]');
    function choose(view) {
      list.classList.remove('qf-view-thumbnails', 'qf-view-titles');
      list.classList.add('qf-view-' + view);
      for (var i = 0; i < buttons.length; i++) {
        var on = buttons[i].getAttribute('data-qf-view') === view;
        buttons[i].setAttribute('aria-pressed', on ? 'true' : 'false');
      }
    }
    for (var i = 0; i < buttons.length; i++) {
      buttons[i].addEventListener('click', function (event) {
        var view = event.currentTarget.getAttribute('data-qf-view');
        choose(view);
        remember('qf-view', view);
      });
    }
    var saved = recall('qf-view');
    if (saved === 'titles' || saved === 'thumbnails') {
      choose(saved);
    }
    group.hidden = false;
  }

  // A picture may have failed before this script ran, so look at every one
  // now and listen for those still loading.
  function setUpFallbacks() {
    var pictures = document.querySelectorAll('img[data-qf-fallback]');
    function replace(img) {
      var fallback = img.getAttribute('data-qf-fallback');
      if (fallback) {
        img.removeAttribute('data-qf-fallback');
        img.classList.add('qf-thumb-placeholder');
        img.src = fallback;
      }
    }
    for (var i = 0; i < pictures.length; i++) {
      var img = pictures[i];
      if (img.complete && img.naturalWidth === 0) {
        replace(img);
      } else {
        img.addEventListener('error', function (event) { replace(event.currentTarget); });
      }
    }
  }

  document.addEventListener('keydown', onKey);
  setUpStyleButtons();
  setUpPrintButtons();
  setUpViewSwitch();
  setUpFallbacks();
}());
