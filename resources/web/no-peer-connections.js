// A second line behind the relay, and the only one in the page for a
// local page's peer connections (each binds UDP sockets in the program's
// process even where the engine's switches leave it no candidate, and the
// engine lets a renderer make hundreds): no realm of the page keeps the
// interfaces. Behind it the program watches what its process holds.
//
// The page can change everything of its own realm: a prototype's method,
// a window's replaceable property such as `length`. So all this script
// calls is taken here, before any script of the page runs, and called as
// taken: methods through `call` bound once, objects it hands the engine
// made without a prototype (the engine reads their fields). A frame's
// realm is cleaned with these too, never with what the frame offers.
//
// The engine runs this in a frame's new document only after the task
// that made it, so a page's script can reach a frame's first empty
// document (or one it sent to about:blank, srcdoc or a javascript:
// address) first: such a realm is cleaned as soon as the page could learn
// of it. A frame a script inserts: at the node-inserted event, which the
// engine sends before the inserting call returns (the capture phase at the
// window comes before any listener of the page's). A frame the parser
// inserts: at the mutation observer's call, which the parser makes before
// it runs the next script or makes the next custom element; and at any
// load event (an empty frame loads at once, an SVG element as it is
// parsed), whose capture phase at the document comes first. Markup a
// script writes into a document goes to the parser a tag at a time, with
// the frames cleaned in between, as the parser runs a written script
// within the writing call. A frame asked for through its element (also
// one in a shadow tree, which no index reaches) is cleaned as it is
// handed out, and a popup as it is opened. Each time, every frame of the
// window is walked by index, which no page can redefine, with the
// window's own count of them. A realm is known by its document, as a
// frame sent elsewhere keeps its window.
//
// What it cannot reach: a script inserted in the same call as a frame
// runs before the engine says that the frame was inserted.
(function () {
  'use strict';
  var win = window;
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var apply = Reflect.apply;
  var deleteProperty = Reflect.deleteProperty;
  var defineProperty = Reflect.defineProperty;
  var ownDescriptor = Reflect.getOwnPropertyDescriptor;
  var create = Object.create;
  var hasOwn = uncurry(Object.prototype.hasOwnProperty);
  var WeakSetType = WeakSet;
  var setHas = uncurry(WeakSet.prototype.has);
  var setAdd = uncurry(WeakSet.prototype.add);
  var indexOf = uncurry(String.prototype.indexOf);
  var slice = uncurry(String.prototype.slice);
  var addListener = uncurry(EventTarget.prototype.addEventListener);
  var Observer = MutationObserver;
  var observe = uncurry(MutationObserver.prototype.observe);
  var windowLength = uncurry(ownDescriptor(win, 'length').get);
  var documentWindow = uncurry(ownDescriptor(Document.prototype, 'defaultView').get);
  var readyState = uncurry(ownDescriptor(Document.prototype, 'readyState').get);

  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
               'RTCIceTransport', 'WebTransport'];
  var frameTypes = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement',
                    'HTMLEmbedElement'];
  var cleaned = new WeakSetType();
  var observed = create(null);
  observed.childList = true;
  observed.subtree = true;

  // Each step on its own: a step another copy of this script took first
  // (in the frame's own realm) fails alone.
  function attempt(step) {
    try {
      step();
    } catch (e) {
    }
  }
  function ownValue(owner, name) {
    var d = ownDescriptor(owner, name);
    return d && hasOwn(d, 'value') ? d.value : undefined;
  }

  function cleanFrames(w) {
    var count = 0;
    try {
      count = windowLength(w);
    } catch (e) {
      return;
    }
    for (var i = 0; i < count; ++i) {
      var child = w[i];
      clean(child);
      cleanFrames(child);
    }
  }
  function cleanTree(w) {
    clean(w);
    cleanFrames(w);
  }
  function cleanAll() {
    cleanFrames(win);
  }
  function cleanDocument(doc) {
    var w = null;
    try {
      w = documentWindow(doc);
    } catch (e) {
    }
    if (w)
      cleanTree(w);
  }

  // `owner[name]` for good: a wrapper `make` makes of the method there.
  function wrapMethod(owner, name, make) {
    attempt(function () {
      var original = ownValue(owner, name);
      if (typeof original !== 'function')
        return;
      var d = create(null);
      d.value = make(original);
      d.writable = false;
      d.enumerable = true;
      d.configurable = false;
      if (!defineProperty(owner, name, d))
        owner[name] = d.value;
    });
  }
  // The getter `owner[name]`, for good, handing each value it gives to
  // `after` first.
  function wrapGetter(owner, name, after) {
    attempt(function () {
      var d = ownDescriptor(owner, name);
      var get = d && hasOwn(d, 'get') ? d.get : undefined;
      if (typeof get !== 'function')
        return;
      var wrapped = create(null);
      wrapped.get = function () {
        var value = apply(get, this, []);
        if (value)
          after(value);
        return value;
      };
      wrapped.enumerable = true;
      wrapped.configurable = false;
      defineProperty(owner, name, wrapped);
    });
  }
  // Opening a document again (also a write once it was parsed) erases the
  // listeners of the document and of its window, the guard's among them:
  // they are added again before the page's script goes on.
  function listen(w, doc) {
    attempt(function () { addListener(w, 'DOMNodeInserted', cleanAll, true); });
    attempt(function () { addListener(doc, 'load', cleanAll, true); });
  }
  function listenAgain(doc) {
    var w = null;
    try {
      w = documentWindow(doc);
    } catch (e) {
    }
    if (w)
      listen(w, doc);
  }
  function parsing(doc) {
    try {
      return readyState(doc) === 'loading';
    } catch (e) {
      return true;
    }
  }
  function writeByTags(write, newline) {
    return function () {
      var text = '';
      for (var i = 0; i < arguments.length; ++i)
        text += `${arguments[i]}`;
      if (newline)
        text += '\n';
      var opens = !parsing(this);
      var start = 0;
      do {
        var next = indexOf(text, '<', start + 1);
        var end = next < 0 ? text.length : next;
        apply(write, this, [slice(text, start, end)]);
        if (opens) {
          opens = false;
          listenAgain(this);
        }
        cleanAll();
        cleanDocument(this);
        start = end;
      } while (start < text.length);
    };
  }

  function clean(w) {
    var doc;
    try {
      doc = w && w.document;
    } catch (e) {
      return;  // Another origin: its own copy of this script cleans it.
    }
    if (!doc || setHas(cleaned, doc))
      return;
    setAdd(cleaned, doc);
    for (var i = 0; i < names.length; ++i)
      deleteProperty(w, names[i]);
    listen(w, doc);
    attempt(function () { observe(new Observer(cleanAll), doc, observed); });
    wrapMethod(w, 'open', function (open) {
      return function () {
        var opened = apply(open, this, arguments);
        cleanTree(opened);
        return opened;
      };
    });
    var documentType = ownValue(w, 'Document');
    var documentProto = documentType && ownValue(documentType, 'prototype');
    if (documentProto) {
      var write = ownValue(documentProto, 'write');
      if (typeof write === 'function') {
        wrapMethod(documentProto, 'write', function () { return writeByTags(write, false); });
        wrapMethod(documentProto, 'writeln', function () { return writeByTags(write, true); });
      }
      // With three arguments it opens a window.
      wrapMethod(documentProto, 'open', function (open) {
        return function () {
          var opened = apply(open, this, arguments);
          if (arguments.length < 3)
            listenAgain(this);
          cleanTree(opened);
          cleanAll();
          return opened;
        };
      });
    }
    for (var t = 0; t < frameTypes.length; ++t) {
      var type = ownValue(w, frameTypes[t]);
      var proto = type && ownValue(type, 'prototype');
      if (!proto)
        continue;
      wrapGetter(proto, 'contentWindow', cleanTree);
      wrapGetter(proto, 'contentDocument', cleanDocument);
      wrapMethod(proto, 'getSVGDocument', function (getDocument) {
        return function () {
          var value = apply(getDocument, this, arguments);
          if (value)
            cleanDocument(value);
          return value;
        };
      });
    }
  }
  clean(win);
})();
