// The page editor's text area. The program calls this small API through the
// browser's script bridge; nothing here reaches the network.
//   qfmEditor.init(options)  starts the editor once; options: styles (a list of
//                            {title, block | inline, classes}), contentStyle (CSS
//                            text), height (pixels)
//   qfmEditor.isReady()      true once the editor can take text
//   qfmEditor.getHtml()      the page's HTML fragment (throws before it is ready
//                            and while one of the editor's dialogs is open)
//   qfmEditor.setHtml(html)  replaces the page's text (throws as getHtml does)
//   qfmEditor.dialogOpen()   true while one of the editor's dialogs is open
//   qfmEditor.setHeight(px)  the height of the whole editor, toolbar included
//   qfmEditor.focus()        puts the keyboard's focus into the text, at the caret
(function () {
  'use strict';
  var editor = null;
  var started = false;
  var pendingHeight = 0;
  // The editor's own dialogs (source code, link, table, characters) change
  // the text only when they are saved, and then where the text is at that
  // moment. While one is open the text is neither read nor replaced, so a
  // page command can neither miss what is typed there nor let it land on
  // another page.
  var openDialogs = 0;

  function requireEditor() {
    if (!editor)
      throw new Error('The page editor is not ready.');
    if (openDialogs > 0)
      throw new Error('A dialog of the page editor is open.');
    return editor;
  }

  function applyHeight(px) {
    if (!editor || !(px > 0))
      return;
    var container = editor.getContainer();
    if (container)
      container.style.height = Math.round(px) + 'px';
  }

  window.qfmEditor = {
    init: function (options) {
      if (started)
        return true;
      started = true;
      options = options || {};
      pendingHeight = options.height || 0;
      tinymce.init({
        target: document.getElementById('pagetext'),
        base_url: 'tinymce',
        suffix: '.min',
        license_key: 'gpl',
        promotion: false,
        branding: false,
        menubar: false,
        statusbar: false,
        resize: false,
        height: pendingHeight > 0 ? pendingHeight : 300,
        plugins: 'lists link table code charmap',
        toolbar: 'undo redo | styles | bold italic underline | bullist numlist outdent indent | ' +
                 'link table charmap | removeformat code',
        style_formats: options.styles || [],
        content_style: options.contentStyle || '',
        element_format: 'xhtml',
        entity_encoding: 'raw',
        invalid_elements: 'script,noscript,iframe,object,embed,applet,frame,frameset',
        // Scripts, script addresses and event-handler attributes never
        // reach a page's text (the sanitiser and the schema drop them).
        xss_sanitization: true,
        allow_script_urls: false,
        convert_urls: false,
        browser_spellcheck: true,
        setup: function (ed) {
          ed.on('OpenWindow', function () {
            openDialogs += 1;
          });
          ed.on('CloseWindow', function () {
            openDialogs = Math.max(0, openDialogs - 1);
          });
          ed.on('init', function () {
            editor = ed;
            applyHeight(pendingHeight);
          });
        }
      });
      return true;
    },
    isReady: function () {
      return editor !== null;
    },
    getHtml: function () {
      // A non-breaking space comes back as the character, which XML takes
      // as it stands.
      return requireEditor().getContent().replace(/&nbsp;/g, '\u00a0');
    },
    setHtml: function (html) {
      var ed = requireEditor();
      ed.setContent(String(html));
      ed.undoManager.clear();
      ed.undoManager.add();
      return true;
    },
    dialogOpen: function () {
      return openDialogs > 0;
    },
    setHeight: function (px) {
      pendingHeight = px;
      applyHeight(px);
      return true;
    },
    focus: function () {
      // Not while a dialog is open: what is typed belongs in the dialog.
      if (editor && openDialogs === 0)
        editor.focus();
      return true;
    }
  };
})();
