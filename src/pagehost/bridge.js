// Injected into every page before its own scripts. Relays the events the
// program listens to and gives the program element access by name without
// regard to case. Pages never call it.
(function () {
  'use strict';
  if (window.__vx) return;
  const post = (msg) => window.webkit.messageHandlers.vexlo.postMessage(msg);
  // Names this document among the pages the view shows: the program fills a
  // page once, at its first readiness change.
  const documentKey = window.crypto && crypto.getRandomValues
    ? Array.from(crypto.getRandomValues(new Uint32Array(2))).join('-')
    : String(Math.random()).slice(2) + '-' + String(Date.now());
  const tokens = new WeakMap();
  const byToken = [];
  const wired = new WeakSet();
  let inBeforeUnload = false;

  function tokenOf(el) {
    let t = tokens.get(el);
    if (t === undefined) {
      t = byToken.length;
      byToken.push(el);
      tokens.set(el, t);
    }
    return t;
  }

  // First element whose name, then whose id, equals the given one ignoring
  // case. Found through an index of the document's names and ids, built on
  // the first look-up and again after a change that can alter it: an element
  // with a name or id (or holding one) added or removed, or a name or id
  // changed. Text and options without names leave it as it is. The
  // observer's delivered changes drop the index, and changes not yet
  // delivered are taken at each look-up, so a write batch that adds elements
  // finds them at its next look-up.
  let byName = null;
  let byId = null;
  const named = (n) => n.nodeType === 1 && (n.hasAttribute('name') || n.hasAttribute('id') || n.querySelector('[name],[id]') !== null);
  function altersIndex(records) {
    for (const r of records) {
      if (r.type === 'attributes') return true;
      for (const n of r.addedNodes) if (named(n)) return true;
      for (const n of r.removedNodes) if (named(n)) return true;
    }
    return false;
  }
  const changes = new MutationObserver((records) => { if (byName !== null && altersIndex(records)) byName = null; });
  changes.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['name', 'id'] });
  function buildIndex() {
    byName = new Map();
    byId = new Map();
    for (const el of document.querySelectorAll('[name],[id]')) {
      const n = el.getAttribute('name');
      if (n !== null) {
        const key = n.toLowerCase();
        if (!byName.has(key)) byName.set(key, el);
      }
      if (el.id) {
        const key = el.id.toLowerCase();
        if (!byId.has(key)) byId.set(key, el);
      }
    }
  }
  function find(name) {
    if (name === null || name === undefined) return null;
    const pending = changes.takeRecords();
    if (byName !== null && pending.length > 0 && altersIndex(pending)) byName = null;
    if (byName === null) buildIndex();
    const want = String(name).toLowerCase();
    return byName.get(want) || byId.get(want) || null;
  }

  function kind(el) {
    if (!el) return '';
    const tag = el.tagName.toLowerCase();
    if (tag === 'select') return 'select';
    if (tag === 'textarea') return 'textarea';
    if (tag === 'input') {
      const type = (el.getAttribute('type') || 'text').toLowerCase();
      if (type === 'image') return 'image';
      if (type === 'button' || type === 'submit' || type === 'reset') return 'button';
      if (type === 'hidden') return 'hidden';
      if (type === 'text' || type === 'password' || type === '' ) return 'text';
      return type;
    }
    if (tag === 'button') return 'button';
    return tag;
  }

  function isImage(el) { return kind(el) === 'image'; }

  function elementOf(ref) {
    return typeof ref === 'number' ? (byToken[ref] || null) : find(ref);
  }

  // Element kinds each access accepts; '' accepts any element.
  const accepts = {
    any: null,
    text: ['text'],
    hidden: ['hidden'],
    textarea: ['textarea'],
    select: ['select'],
    button: ['button'],
    image: ['image'],
  };
  function target(ref, want) {
    const el = elementOf(ref);
    if (!el) return null;
    const ok = accepts[want || 'any'];
    if (ok && ok.indexOf(kind(el)) < 0) return null;
    return el;
  }

  function option(text, value, attrs) {
    const o = new Option(text, value);
    for (let i = 0; i + 1 < attrs.length; i += 2) o.setAttribute(attrs[i], attrs[i + 1]);
    return o;
  }

  const ops = {
    value(el, v) { el.value = v; },
    selectValue(el, v) {
      el.value = v;
      for (const o of el.options) if (o.value === v) { o.selected = true; break; }
    },
    disabled(el, v) { el.disabled = v === "1"; },
    visibility(el, v) { el.style.visibility = v; },
    text(el, v) { el.textContent = v; },
    html(el, v) { el.innerHTML = v; },           // only the program's own markup
    clear(el) { el.options.length = 0; },
    // Options may carry attributes of their own: name, value, name, value, ...
    append(el, text, value, ...attrs) { el.add(option(text, value, attrs)); },
    insertFirst(el, text, value, ...attrs) { el.add(option(text, value, attrs), 0); },
    insertBefore(el, text, value, index, ...attrs) {
      const i = Number(index);
      el.add(option(text, value, attrs), i < el.options.length ? i : null);
    },
    removeSelected(el) { if (el.selectedIndex >= 0) el.remove(el.selectedIndex); },
    rows(el, v) { el.rows = v; },
    attr(el, n, v) { el.setAttribute(n, v); },
    fire(el, name) {
      const e = String(name).toUpperCase();
      if (e === 'BLUR') { el.focus(); el.blur(); }
      else if (e === 'CLICK') { el.click(); }
    },
  };

  const vx = {
    find, kind,
    // Applies a batch of writes: [[op, ref, kind, ...args], ...].
    apply(batch) {
      for (const [op, ref, want, ...args] of batch) {
        const el = target(ref, want);
        if (el && ops[op]) ops[op](el, ...args);
      }
      return true;
    },
    // Reads one value; null when the element is missing or of another kind.
    read(what, ref, want, arg) {
      const el = target(ref, want);
      if (!el) return null;
      switch (what) {
        case 'value': return el.value === undefined ? el.getAttribute('value') : String(el.value);
        case 'selectValue': return el.selectedIndex >= 0 ? el.options[el.selectedIndex].value : '';
        case 'selectText': return el.selectedIndex >= 0 ? el.options[el.selectedIndex].text : '';
        case 'selectIndex': return String(el.selectedIndex);
        case 'attr': { const a = el.getAttribute(arg); return a === null ? null : a; }
        case 'name': return el.getAttribute('name') || el.id || '';
        case 'kind': return kind(el);
        case 'text': return el.textContent;
        case 'html': return el.innerHTML;
        case 'disabled': return el.disabled ? '1' : '0';
        case 'checked': return el.checked ? '1' : '0';
        case 'options': return Array.from(el.options, (o) => [o.text, o.value]);
        default: return null;
      }
    },
    exists(ref) { return elementOf(ref) !== null; },
    // Connects the elements the program listens to, each once however often
    // it is called; returns the form found.
    wire(formIds, buttonNames, imageOnly, selectsByForm) {
      let form = '';
      for (const f of formIds) if (find(f)) { form = f; break; }
      if (!form) return '';
      buttonNames.forEach((name, i) => {
        const el = find(name);
        if (!el || wired.has(el)) return;
        if (i < imageOnly && !isImage(el)) return;
        wired.add(el);
        el.addEventListener('click', () => {
          // Leaving is handled by the program before the page goes; the
          // page's own unload relay is not needed then.
          if (inBeforeUnload && (el.getAttribute('name') || '').toLowerCase() === 'before_unload') return;
          // The value travels with the click: a script may set and click the
          // same relay several times in one run (several checks reported).
          post({ t: 'click', token: tokenOf(el), name: el.getAttribute('name') || el.id || '', image: isImage(el),
                 value: String(el.value == null ? '' : el.value) });
        });
      });
      for (const name of (selectsByForm[form] || [])) {
        const el = find(name);
        if (!el || kind(el) !== 'select' || wired.has(el)) continue;
        wired.add(el);
        el.addEventListener('change', () => post({ t: 'change', token: tokenOf(el), name: el.getAttribute('name') || el.id || '' }));
      }
      return form;
    },
    token(ref) { const el = elementOf(ref); return el ? tokenOf(el) : -1; },
    ping(n) { post({ t: 'ping', n }); return true; },
  };
  Object.defineProperty(window, '__vx', { value: Object.freeze(vx), writable: false, configurable: false });

  // The program's wiring tables come in front of this script (window.__vxTables).
  const tables = window.__vxTables;
  function firstForm(list) {
    for (const f of list) if (find(f)) return f;
    return '';
  }

  window.addEventListener('beforeunload', () => { inBeforeUnload = true; }, true);
  // Pages talk to the program through their elements; a form is never sent.
  document.addEventListener('submit', (e) => e.preventDefault(), true);
  // Enter in a one-line field does nothing: the browser would otherwise
  // "submit" the form by clicking its first image button (Add, Save) for the
  // person. A multi-line field keeps its line break; buttons and links keep
  // Enter as their own click. Caught first, before any page script.
  const oneLine = ['text', 'password', 'number', 'email', 'search', 'tel', 'url', 'date', 'time', 'datetime-local',
                   'month', 'week', 'checkbox', 'radio'];
  const noImplicitSubmit = (e) => {
    if (e.key !== 'Enter' && e.keyCode !== 13) return;
    const el = e.target;
    if (!el || !el.tagName || el.tagName.toLowerCase() !== 'input') return;
    if (oneLine.indexOf(kind(el)) < 0) return;
    e.preventDefault();
  };
  window.addEventListener('keydown', noImplicitSubmit, true);
  window.addEventListener('keypress', noImplicitSubmit, true);
  // Each readiness change wires the page (new elements only) and tells the
  // program which form the page carries.
  const ready = () => {
    const form = tables ? vx.wire(tables.forms, tables.buttons, tables.imageOnly, tables.selects) : '';
    post({ t: 'ready', state: document.readyState, document: documentKey, form, dispatchForm: form && tables ? firstForm(tables.dispatch) : '' });
  };
  document.addEventListener('readystatechange', ready);
})();
