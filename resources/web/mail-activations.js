// Sees the user's clicks and key presses in a world of its own, which the
// page's script cannot reach: events the page makes are not trusted, and
// the page cannot change what this world's DOM functions return. It keeps
// only the last activation, for the program to take once.
//
// A key stands for a click too (Enter on a link or in a form's field,
// Space on a button), on whatever has the focus; and a page's script can
// move the focus to its own mail link, tie the field the user types in to
// its own mail form, or turn what the user focused into a send button or
// a mail link. So a click a key made (no click count) counts only on what
// the user moved the focus to themselves (the engine gives a focus change
// the user's device made its source, and one a script made none), and
// only when it was that mail link or send button then and is unchanged:
// its kind, type, form, the form's address, method and encoding, its own
// overrides of those, its address. A click of the mouse likewise counts
// only on the mail link or send button the user pressed the mouse on, as
// it was then: a page can turn what is under the pointer into its send
// button as the button goes down.
(function () {
  'use strict';
  var last = null;
  var userFocus = null;
  var userPress = null;
  var pressedByPointer = false;
  function isLink(node) {
    return (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) &&
        node.hasAttribute('href');
  }
  function isSendButton(node) {
    return (node instanceof HTMLButtonElement || node instanceof HTMLInputElement) && node.form &&
        (node.type === 'submit' || node.type === 'image');
  }
  // What decides whether a key on the node sends mail, and where to. The
  // form's attributes are read through the element's own function, as a
  // field of a form can be named after any property of the form.
  var getAttribute = Element.prototype.getAttribute;
  function attributes(element, names) {
    return names.map(function (name) { return getAttribute.call(element, name); });
  }
  function state(node) {
    var form = node.form || null;
    return [node.tagName, document.baseURI, form].concat(
        attributes(node, ['href', 'type', 'form', 'formaction', 'formmethod', 'formenctype']),
        form ? attributes(form, ['action', 'method', 'enctype']) : []);
  }
  function unchanged(before, now) {
    return before.length === now.length && before.every(function (value, i) {
      return value === now[i];
    });
  }
  window.addEventListener('focusin', function (event) {
    if (!event.isTrusted)
      return;
    var node = event.composedPath()[0];
    userFocus = event.sourceCapabilities && node instanceof HTMLElement &&
        (isLink(node) || isSendButton(node)) ? {node: node, state: state(node)} : null;
  }, true);
  function target(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if (!(node instanceof HTMLElement))
        continue;
      if (isLink(node))
        return node.protocol === 'mailto:' ? {node: node, kind: 'link', address: node.href} : null;
      if (isSendButton(node)) {
        var address = node.hasAttribute('formaction') ? node.formAction : node.form.action;
        return /^mailto:/i.test(address) ? {node: node, kind: 'form', address: address} : null;
      }
    }
    return null;
  }
  function focusedByUser(node) {
    return userFocus !== null && node === userFocus.node && node.matches(':focus') &&
        unchanged(userFocus.state, state(node));
  }
  // The link or send button on the path of a press, mail or not, as it is.
  function pressed(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if (node instanceof HTMLElement && (isLink(node) || isSendButton(node)))
        return {node: node, state: state(node)};
    }
    return null;
  }
  // A press of the main button comes as pointerdown, then mousedown: the
  // first one is noted, before any listener of the page hears of it.
  window.addEventListener('pointerdown', function (event) {
    if (!event.isTrusted)
      return;
    userPress = pressed(event);
    pressedByPointer = true;
  }, true);
  window.addEventListener('mousedown', function (event) {
    if (!event.isTrusted)
      return;
    if (!pressedByPointer)
      userPress = pressed(event);
    pressedByPointer = false;
  }, true);
  function pressedByUser(node) {
    return userPress !== null && node === userPress.node && unchanged(userPress.state, state(node));
  }
  window.addEventListener('click', function (event) {
    if (!event.isTrusted)
      return;
    var found = target(event);
    var byUser = found !== null &&
        (event.detail > 0 ? pressedByUser(found.node) : focusedByUser(found.node));
    last = byUser ? {kind: found.kind, address: found.address} : null;
  }, true);
  window.addEventListener('keydown', function (event) {
    if (event.isTrusted)
      last = null;
  }, true);
  window.qfmTakeActivation = function () {
    var taken = last;
    last = null;
    return taken;
  };
})();
