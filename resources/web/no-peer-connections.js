// A second line behind the relay, and the only one for a local page's
// peer connections (each binds UDP sockets in the program's process even
// where the engine's switches leave it no candidate, and the engine lets a
// renderer make hundreds): no realm of the page keeps the interfaces.
// The engine runs this in a frame's new document only after the task
// that made it, so a page's script can reach a frame's fresh realm first
// (its first empty document, or one it sent to about:blank, srcdoc or a
// javascript: address again): such a realm is cleaned as the page learns
// of it, when a frame is inserted, loads (the capture phase at the
// frame's parent document comes before any listener of the page's) or
// is asked for, and a popup as it is opened. A realm is known by its
// document, as a frame sent elsewhere keeps its window.
(function () {
  'use strict';
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
               'RTCIceTransport', 'WebTransport'];
  var frameTypes = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement',
                    'HTMLEmbedElement'];
  var cleaned = new WeakSet();
  // Each step on its own: a step another copy of this script took first
  // (in the frame's own realm) fails alone.
  function attempt(step) {
    try {
      step();
    } catch (e) {
    }
  }
  function cleanFrames(w) {
    for (var j = 0; j < w.length; ++j)
      clean(w[j]);
  }
  function clean(w) {
    var doc;
    try {
      doc = w && w.document;
    } catch (e) {
      return;  // Another origin: its own copy of this script cleans it.
    }
    if (!doc || cleaned.has(doc))
      return;
    cleaned.add(doc);
    attempt(function () {
      for (var i = 0; i < names.length; ++i)
        delete w[names[i]];
    });
    attempt(function () {
      doc.addEventListener('load', function () { cleanFrames(w); }, true);
      w.addEventListener('DOMNodeInserted', function () { cleanFrames(w); }, true);
    });
    attempt(function () {
      var open = w.open;
      w.open = function () {
        var opened = open.apply(this, arguments);
        clean(opened);
        return opened;
      };
    });
    frameTypes.forEach(function (type) {
      var proto = w[type] && w[type].prototype;
      if (!proto)
        return;
      ['contentWindow', 'contentDocument'].forEach(function (property) {
        attempt(function () {
          var d = Object.getOwnPropertyDescriptor(proto, property);
          if (!d || !d.get)
            return;
          var get = d.get;
          Object.defineProperty(proto, property, {configurable: false, enumerable: d.enumerable,
            get: function () {
              var value = get.call(this);
              if (value)
                clean(property === 'contentWindow' ? value : value.defaultView);
              return value;
            }});
        });
      });
      attempt(function () {
        var getDocument = proto.getSVGDocument;
        if (typeof getDocument !== 'function')
          return;
        proto.getSVGDocument = function () {
          var value = getDocument.apply(this, arguments);
          if (value)
            clean(value.defaultView);
          return value;
        };
      });
    });
  }
  clean(window);
})();
