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
// of it. A frame a script inserts: as the inserting call returns (each
// method and setter of the page's interfaces that inserts what it is
// given is wrapped), and where page code could run inside that call (a
// mutation event's listener, a custom element's reaction) at the
// node-inserted event, which the engine sends before it (the capture
// phase at the window comes before any listener of the page's); so too an
// option set into a list by index, which the engine inserts alone. That
// event costs every insertion of a page much, so it is listened to only
// once a page listens to such events, defines a custom element or may
// hold a list. A frame the parser inserts: at the mutation observer's call, which the
// parser makes before it runs the next script or makes the next custom
// element (observed only while a document is parsed, and paused while a
// page's script runs, whose insertions are cleaned as they return); and
// at any load event (an empty frame loads at once, an SVG element as it
// is parsed), whose capture phase at the document comes first. Markup a
// script writes into a document goes to the parser cut before each place
// where page code could run (a script's end tag, a custom element), with
// the frames cleaned in between, as the parser runs a written script
// within the writing call. Opening a document again erases its listeners
// and its window's: the guard's are added again. A frame asked for
// through its element (also one in a shadow tree, which no index reaches)
// is cleaned as it is handed out, and a popup as it is opened. Each time,
// every frame of the window is walked by index, which no page can
// redefine, with the window's own count of them. A realm is known by its
// document, as a frame sent elsewhere keeps its window.
//
// What it cannot reach: a script inserted in the same call as a frame
// runs before the frame is cleaned; and in an XML document, whose parser
// runs the scripts of the markup already received before this script is
// run at all, anything those scripts do.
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
  var exec = uncurry(RegExp.prototype.exec);
  var callWrite = Function.prototype.call.bind(Function.prototype.call);
  var addListener = uncurry(EventTarget.prototype.addEventListener);
  var Observer = MutationObserver;
  var observe = uncurry(MutationObserver.prototype.observe);
  var windowLength = uncurry(ownDescriptor(win, 'length').get);
  var documentWindow = uncurry(ownDescriptor(Document.prototype, 'defaultView').get);
  var readyState = uncurry(ownDescriptor(Document.prototype, 'readyState').get);
  var ownerDocument = uncurry(ownDescriptor(Node.prototype, 'ownerDocument').get);
  var nodeType = uncurry(ownDescriptor(Node.prototype, 'nodeType').get);
  var localName = uncurry(ownDescriptor(Element.prototype, 'localName').get);
  var firstElementChild = uncurry(ownDescriptor(Element.prototype, 'firstElementChild').get);
  var elementQuery = uncurry(Element.prototype.querySelector);
  var fragmentQuery = uncurry(DocumentFragment.prototype.querySelector);
  var addedNodes = uncurry(ownDescriptor(MutationRecord.prototype, 'addedNodes').get);
  var listLength = uncurry(ownDescriptor(NodeList.prototype, 'length').get);
  var listItem = uncurry(NodeList.prototype.item);

  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
               'RTCIceTransport', 'WebTransport'];
  var frameTypes = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement',
                    'HTMLEmbedElement'];
  var cleaned = new WeakSetType();
  // Windows whose insertions the node-inserted event reports to the guard.
  var watched = new WeakSetType();
  // The events that run a page's listener while a node is inserted.
  var mutationEvents = create(null);
  mutationEvents.DOMNodeInserted = true;
  mutationEvents.DOMNodeInsertedIntoDocument = true;
  mutationEvents.DOMSubtreeModified = true;
  mutationEvents.DOMNodeRemoved = true;
  mutationEvents.DOMNodeRemovedFromDocument = true;
  mutationEvents.DOMCharacterDataModified = true;
  mutationEvents.DOMAttrModified = true;
  // The methods and setters that insert what they are given, by the
  // interface that has them: each cleans the frames of the document it
  // inserted into once it returns.
  var inserting = [
    ['Node', ['appendChild', 'insertBefore', 'replaceChild'], []],
    ['Element', ['append', 'prepend', 'before', 'after', 'replaceWith', 'replaceChildren',
                 'insertAdjacentElement', 'insertAdjacentHTML', 'setHTML'],
     ['innerHTML', 'outerHTML']],
    ['Document', ['append', 'prepend', 'replaceChildren', 'execCommand'], ['body']],
    ['DocumentFragment', ['append', 'prepend', 'replaceChildren'], []],
    ['ShadowRoot', [], ['innerHTML']],
    ['CharacterData', ['before', 'after', 'replaceWith'], []],
    ['DocumentType', ['before', 'after', 'replaceWith'], []],
    ['HTMLTableElement', [], ['caption', 'tHead', 'tFoot']],
    ['HTMLSelectElement', ['add'], []],
    ['HTMLOptionsCollection', ['add'], []],
  ];
  // Those of a range insert their first argument.
  var rangeInserting = ['insertNode', 'surroundContents'];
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
  // The prototype of the interface `name` of the window `w`, as the
  // window holds it.
  function protoOf(w, name) {
    var type = ownValue(w, name);
    return type && ownValue(type, 'prototype');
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
    if (setHas(watched, w))
      attempt(function () { addListener(w, 'DOMNodeInserted', cleanAll, true); });
    attempt(function () { addListener(doc, 'load', cleanAll, true); });
  }
  // The node-inserted event costs every insertion of a page much: it is
  // listened to only where a page's own code could run inside an insertion
  // (a mutation event's listener, a custom element's reaction), to come
  // first there.
  function watchInsertions(w) {
    if (setHas(watched, w))
      return;
    setAdd(watched, w);
    attempt(function () { addListener(w, 'DOMNodeInserted', cleanAll, true); });
  }
  // An option set into a list (a select element) by its index is
  // inserted by the engine alone, through an indexed setter no script can
  // wrap: only the node-inserted event reaches it. So a document's
  // insertions are listened to from the moment a list may be in it: what
  // is inserted is looked at first (markup for the list's tag; an object
  // that is no node, as its text is the page's to choose), and what the
  // parser inserts as the observer is called.
  var listTag = /<select/i;
  function holdsList(value) {
    if (typeof value === 'string')
      return exec(listTag, value) !== null;
    if (value === null || (typeof value !== 'object' && typeof value !== 'function'))
      return false;
    var type;
    try {
      type = nodeType(value);
    } catch (e) {
      return true;
    }
    try {
      if (type === 1)
        return localName(value) === 'select' ||
               (firstElementChild(value) !== null && elementQuery(value, 'select') !== null);
      if (type === 11)
        return fragmentQuery(value, 'select') !== null;
    } catch (e) {
      return true;
    }
    return false;
  }
  function argumentsHoldList(args) {
    for (var i = 0; i < args.length; ++i) {
      if (holdsList(args[i]))
        return true;
    }
    return false;
  }
  // Where `node` (or a document) is: its window, else this one's.
  function watchListsOf(node) {
    var w = null;
    try {
      w = documentWindow(ownerDocument(node) || node);
    } catch (e) {
      w = win;
    }
    if (w)
      watchInsertions(w);
  }
  function parsedList(records) {
    for (var i = 0; i < records.length; ++i) {
      var nodes = addedNodes(records[i]);
      var count = listLength(nodes);
      for (var k = 0; k < count; ++k) {
        var node = listItem(nodes, k);
        if (holdsList(node)) {
          watchListsOf(node);
          return;
        }
      }
    }
  }

  // After an insertion into `node`'s document: its window's frames. The
  // last document's window is kept, as insertions come in runs. A page
  // that has no frame and reached no other window has nothing to clean.
  var lastDocument = null;
  var lastWindow = null;
  var alone = false;
  try {
    alone = win.top === win && !win.opener;
  } catch (e) {
  }
  function cleanInserted(node) {
    if (alone && windowLength(win) === 0)
      return;
    var doc;
    try {
      doc = ownerDocument(node) || node;
    } catch (e) {
      cleanAll();  // Not a node (a list of options): what this window shows.
      return;
    }
    if (doc !== lastDocument) {
      var w = null;
      try {
        w = documentWindow(doc);
      } catch (e) {
        cleanAll();
        return;
      }
      if (!w)
        return;  // No window: nothing inserted there makes a frame.
      lastDocument = doc;
      lastWindow = w;
      clean(w);
    }
    cleanFrames(lastWindow);
  }
  // A frame the parser inserts is cleaned at the observer's call, which
  // the parser makes before it runs a script. Only while a document is
  // parsed: a page's own insertions are cleaned as they return, and
  // records of them would cost each one much.
  var observer = new Observer(function (records) {
    cleanAll();
    attempt(function () { parsedList(records); });
    observeStillParsed();
  });
  var disconnect = uncurry(MutationObserver.prototype.disconnect);
  var parsedDocs = create(null);
  var parsedCount = 0;
  function observeParsing(doc) {
    if (!parsing(doc))
      return;
    attempt(function () { observe(observer, doc, observed); });
    parsedDocs[parsedCount++] = doc;
  }
  // Again after a pause, for the documents still parsed.
  function observeStillParsed() {
    var count = parsedCount;
    var docs = parsedDocs;
    parsedDocs = create(null);
    parsedCount = 0;
    disconnect(observer);
    for (var i = 0; i < count; ++i)
      observeParsing(docs[i]);
  }
  // A page's script pauses it: what it inserts is cleaned as the call
  // returns. It observes again as soon as the script is over, before the
  // parser goes on.
  var enqueue = uncurry(queueMicrotask);
  var paused = false;
  function resume() {
    paused = false;
    observeStillParsed();
  }
  function pause() {
    paused = true;
    disconnect(observer);
    enqueue(win, resume);
  }

  function wrapInserting(proto, name) {
    wrapMethod(proto, name, function (insert) {
      // The most used, called as they are: no list of arguments.
      if (name === 'appendChild') {
        var append = uncurry(insert);
        return function appendChild(node) {
          var list = holdsList(node);
          try {
            if (parsedCount > 0 && !paused)
              pause();
            return arguments.length === 1 ? append(this, node) : apply(insert, this, arguments);
          } finally {
            if (list)
              watchListsOf(this);
            cleanInserted(this);
          }
        };
      }
      if (name === 'insertBefore') {
        var before = uncurry(insert);
        return function insertBefore(node, child) {
          var list = holdsList(node);
          try {
            if (parsedCount > 0 && !paused)
              pause();
            return arguments.length === 2 ? before(this, node, child)
                                          : apply(insert, this, arguments);
          } finally {
            if (list)
              watchListsOf(this);
            cleanInserted(this);
          }
        };
      }
      return function () {
        var list = argumentsHoldList(arguments);
        try {
          if (parsedCount > 0 && !paused)
            pause();
          return apply(insert, this, arguments);
        } finally {
          if (list)
            watchListsOf(this);
          cleanInserted(this);
        }
      };
    });
  }
  function wrapInsertingSetter(proto, name) {
    attempt(function () {
      var d = ownDescriptor(proto, name);
      var set = d && hasOwn(d, 'set') ? d.set : undefined;
      if (typeof set !== 'function')
        return;
      var wrapped = create(null);
      wrapped.get = d.get;
      wrapped.set = function (value) {
        var list = holdsList(value);
        try {
          if (parsedCount > 0 && !paused)
            pause();
          apply(set, this, [value]);
        } finally {
          if (list)
            watchListsOf(this);
          cleanInserted(this);
        }
      };
      wrapped.enumerable = d.enumerable;
      wrapped.configurable = false;
      defineProperty(proto, name, wrapped);
    });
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
  // Where page code can run as the parser takes written markup: a
  // script's end tag, and an element whose name has a hyphen (a custom
  // element, made at once).
  var runsCode = /<(?:\/script|[a-z][^\s\/>]*-)/gi;
  function writeByTags(write, newline) {
    return function () {
      var text = '';
      for (var i = 0; i < arguments.length; ++i)
        text += `${arguments[i]}`;
      if (newline)
        text += '\n';
      var opens = !parsing(this);
      if (holdsList(text))
        watchListsOf(this);
      if (parsedCount > 0 && !paused)
        pause();
      var start = 0;
      do {
        runsCode.lastIndex = start + 1;
        var found = exec(runsCode, text);
        var end = found ? found.index : text.length;
        callWrite(write, this, start === 0 && end === text.length ? text : slice(text, start, end));
        if (opens) {
          opens = false;
          listenAgain(this);
        }
        cleanInserted(this);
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
    observeParsing(doc);
    wrapMethod(w, 'open', function (open) {
      return function () {
        alone = false;
        var opened = apply(open, this, arguments);
        cleanTree(opened);
        return opened;
      };
    });
    var documentProto = protoOf(w, 'Document');
    if (documentProto) {
      var write = ownValue(documentProto, 'write');
      if (typeof write === 'function') {
        wrapMethod(documentProto, 'write', function () { return writeByTags(write, false); });
        wrapMethod(documentProto, 'writeln', function () { return writeByTags(write, true); });
      }
      // With three arguments it opens a window.
      wrapMethod(documentProto, 'open', function (open) {
        return function () {
          if (arguments.length >= 3)
            alone = false;
          var opened = apply(open, this, arguments);
          if (arguments.length < 3)
            listenAgain(this);
          cleanTree(opened);
          cleanAll();
          return opened;
        };
      });
    }
    for (var k = 0; k < inserting.length; ++k) {
      var insertingProto = protoOf(w, inserting[k][0]);
      if (!insertingProto)
        continue;
      for (var m = 0; m < inserting[k][1].length; ++m)
        wrapInserting(insertingProto, inserting[k][1][m]);
      for (var n = 0; n < inserting[k][2].length; ++n)
        wrapInsertingSetter(insertingProto, inserting[k][2][n]);
    }
    var rangeProto = protoOf(w, 'Range');
    if (rangeProto) {
      for (var r = 0; r < rangeInserting.length; ++r) {
        wrapMethod(rangeProto, rangeInserting[r], function (insert) {
          return function (node) {
            var list = holdsList(node);
            try {
              return apply(insert, this, arguments);
            } finally {
              if (list)
                watchListsOf(node);
              cleanInserted(node);
            }
          };
        });
      }
    }
    var targetProto = protoOf(w, 'EventTarget');
    if (targetProto) {
      wrapMethod(targetProto, 'addEventListener', function (add) {
        return function (type) {
          if (arguments.length === 0)
            return apply(add, this, arguments);
          // Once: what the page's value says the second time is what the
          // engine would register.
          var args = [];
          for (var i = 0; i < arguments.length; ++i)
            args[i] = arguments[i];
          args[0] = `${type}`;
          if (mutationEvents[args[0]] === true)
            watchInsertions(w);
          return apply(add, this, args);
        };
      });
    }
    var registryProto = protoOf(w, 'CustomElementRegistry');
    if (registryProto) {
      wrapMethod(registryProto, 'define', function (define) {
        return function () {
          watchInsertions(w);
          try {
            return apply(define, this, arguments);
          } finally {
            cleanAll();
          }
        };
      });
    }
    for (var t = 0; t < frameTypes.length; ++t) {
      var proto = protoOf(w, frameTypes[t]);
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
