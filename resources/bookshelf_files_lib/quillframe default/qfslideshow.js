/*
 * Runs a book's slide show (slideshow.htm). The page lists its cards (the
 * title card, then one per book page) inside the stage, whose data
 * attributes give the times in milliseconds and the transition:
 *   data-intro       how long the title card stays,
 *   data-picture     how long each page stays,
 *   data-fade        how long the change from one card to the next takes,
 *   data-transition  "fade" or "wipe".
 * Keys: arrows back and next, space pauses, Home and End, Escape leaves.
 * Readers who ask their system for less motion get plain cuts.
 */
(function () {
  'use strict';

  var stage = document.querySelector('.qf-show-stage');
  var controls = document.querySelector('.qf-show-controls');
  if (!stage || !controls) {
    return;
  }
  var cards = stage.querySelectorAll('.qf-show-card');
  if (cards.length === 0) {
    return;
  }

  function number(name, fallback) {
    var n = parseInt(stage.getAttribute(name), 10);
    return isNaN(n) || n < 0 ? fallback : n;
  }

  var still = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  var introTime = number('data-intro', 3000);
  var pictureTime = Math.max(number('data-picture', 7000), 1000);
  var fadeTime = still ? 0 : Math.min(number('data-fade', 800), pictureTime / 2);
  var wipe = !still && stage.getAttribute('data-transition') === 'wipe';

  var playButton = controls.querySelector('[data-qf-show="play"]');
  var progress = controls.querySelector('.qf-show-progress');
  var current = 0;
  var playing = true;
  var timer = null;

  document.body.classList.add('qf-show-running');
  stage.classList.add(wipe ? 'qf-show-wipe' : 'qf-show-fade');
  stage.style.setProperty('--qf-change', fadeTime + 'ms');
  controls.hidden = false;

  function showProgress() {
    progress.textContent = current === 0 ? '' : current + ' / ' + (cards.length - 1);
  }

  function setPlaying(on) {
    playing = on;
    playButton.textContent = playButton.getAttribute(on ? 'data-pause' : 'data-play');
    schedule();
  }

  function schedule() {
    window.clearTimeout(timer);
    timer = null;
    if (!playing) {
      return;
    }
    if (current >= cards.length - 1) {
      // The show ends on its last page and waits there.
      playing = false;
      playButton.textContent = playButton.getAttribute('data-play');
      return;
    }
    timer = window.setTimeout(function () { go(current + 1); },
                              (current === 0 ? introTime : pictureTime) + fadeTime);
  }

  function go(index) {
    if (index < 0 || index >= cards.length) {
      return;
    }
    var leaving = cards[current];
    if (index !== current) {
      leaving.classList.remove('is-active');
      leaving.classList.add('is-leaving');
      window.setTimeout(function () { leaving.classList.remove('is-leaving'); }, fadeTime);
    }
    current = index;
    cards[current].classList.add('is-active');
    showProgress();
    schedule();
  }

  function step(by) {
    go(Math.min(Math.max(current + by, 0), cards.length - 1));
  }

  controls.addEventListener('click', function (event) {
    var button = event.target.closest('[data-qf-show]');
    if (!button) {
      return;
    }
    var what = button.getAttribute('data-qf-show');
    if (what === 'back') {
      step(-1);
    } else if (what === 'next') {
      step(1);
    } else if (what === 'play') {
      if (!playing && current >= cards.length - 1) {
        go(0);
      }
      setPlaying(!playing);
    }
  });

  document.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    var tag = event.target && event.target.tagName ? event.target.tagName.toLowerCase() : '';
    var onControl = tag === 'button' || tag === 'a' || tag === 'audio';
    switch (event.key) {
    case 'ArrowLeft': step(-1); break;
    case 'ArrowRight': step(1); break;
    case 'Home': go(0); break;
    case 'End': go(cards.length - 1); break;
    case ' ':
      if (onControl) {
        return;
      }
      setPlaying(!playing);
      break;
    case 'Escape': window.location.href = 'index.htm'; break;
    default: return;
    }
    event.preventDefault();
  });

  cards[0].classList.add('is-active');
  setPlaying(true);
  showProgress();
  // Changes are animated only once the first card stands, so the page does
  // not open with every card fading away at once.
  window.requestAnimationFrame(function () {
    window.requestAnimationFrame(function () { stage.classList.add('qf-show-animate'); });
  });
}());
