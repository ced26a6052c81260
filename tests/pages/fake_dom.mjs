// A small document model for running the page scripts under node: enough
// elements, events, forms and selects for the shared scripts, nothing more.
// Pages are built with the helpers (h, page) instead of parsed HTML.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const PAGES = path.resolve(here, '..', '..', 'src', 'pages');

export class FakeEvent {
  constructor(type, init = {}) {
    this.type = type;
    this.bubbles = !!init.bubbles;
    this.cancelable = init.cancelable !== false;
    this.keyCode = init.keyCode || 0;
    this.key = init.key || '';
    this.target = null;
    this.currentTarget = null;
    this.defaultPrevented = false;
    this.stopped = false;
  }
  preventDefault() { if (this.cancelable) this.defaultPrevented = true; }
  stopPropagation() { this.stopped = true; }
}

class Node {
  constructor(doc) {
    this.ownerDocument = doc;
    this.parentNode = null;
    this.childNodes = [];
    this.listeners = [];
  }
  get children() { return this.childNodes.filter((n) => n.nodeType === 1); }
  get firstChild() { return this.childNodes[0] || null; }
  appendChild(node) { return this.insertBefore(node, null); }
  insertBefore(node, ref) {
    if (node.parentNode) node.parentNode.removeChild(node);
    const at = ref ? this.childNodes.indexOf(ref) : -1;
    if (ref && at < 0) throw new Error('insertBefore: reference is not a child');
    if (at < 0) this.childNodes.push(node); else this.childNodes.splice(at, 0, node);
    node.parentNode = this;
    this.childrenChanged();
    return node;
  }
  removeChild(node) {
    const at = this.childNodes.indexOf(node);
    if (at < 0) throw new Error('removeChild: not a child');
    this.childNodes.splice(at, 1);
    node.parentNode = null;
    this.childrenChanged();
    return node;
  }
  childrenChanged() { if (this.parentNode) this.parentNode.childrenChanged(); }
  get textContent() { return this.childNodes.map((n) => n.textContent).join(''); }
  set textContent(text) {
    for (const n of [...this.childNodes]) this.removeChild(n);
    if (text !== '') this.appendChild(new Text(this.ownerDocument, String(text)));
  }
  addEventListener(type, fn, options) {
    const capture = options === true || !!(options && options.capture);
    this.listeners.push({ type, fn, capture });
  }
  removeEventListener(type, fn, options) {
    const capture = options === true || !!(options && options.capture);
    this.listeners = this.listeners.filter((l) => !(l.type === type && l.fn === fn && l.capture === capture));
  }
  // Capture from the document down, then the target, then bubbling up.
  dispatchEvent(event) {
    event.target = this;
    const chain = [];
    for (let n = this.parentNode; n; n = n.parentNode) chain.push(n);
    const run = (node, phase) => {
      if (event.stopped) return;
      event.currentTarget = node;
      for (const l of [...node.listeners]) {
        if (l.type !== event.type) continue;
        if (phase === 'capture' && !l.capture) continue;
        if (phase === 'bubble' && l.capture) continue;
        const win = node.ownerDocument && node.ownerDocument.defaultView;
        const saved = win ? win.event : undefined;
        if (win) win.event = event;
        try {
          const result = l.fn.call(node, event);
          if (result === false) event.preventDefault();
        } finally {
          if (win) win.event = saved;
        }
      }
    };
    for (const n of [...chain].reverse()) run(n, 'capture');
    run(this, 'target');
    if (event.bubbles) for (const n of chain) run(n, 'bubble');
    return !event.defaultPrevented;
  }
}

class Text extends Node {
  constructor(doc, data) { super(doc); this.data = data; this.nodeType = 3; }
  get textContent() { return this.data; }
  set textContent(v) { this.data = String(v); }
}

class ClassList {
  constructor(el) { this.el = el; }
  names() { return (this.el.getAttribute('class') || '').split(/\s+/).filter(Boolean); }
  contains(c) { return this.names().includes(c); }
  add(c) { const n = this.names(); if (!n.includes(c)) n.push(c); this.el.setAttribute('class', n.join(' ')); }
  remove(c) { this.el.setAttribute('class', this.names().filter((x) => x !== c).join(' ')); }
}

export class Element extends Node {
  constructor(doc, tag) {
    super(doc);
    this.nodeType = 1;
    this.tagName = tag.toUpperCase();
    this.attributes = new Map();
    // Unset style properties read as empty texts, as in a browser.
    this.style = new Proxy({}, { get: (t, k) => (k in t || typeof k !== 'string' ? t[k] : '') });
    this.classList = new ClassList(this);
  }
  getAttribute(n) { const v = this.attributes.get(n.toLowerCase()); return v === undefined ? null : v; }
  setAttribute(n, v) {
    this.attributes.set(n.toLowerCase(), String(v));
    if (n.toLowerCase() === 'style') {
      for (const rule of String(v).split(';')) {
        const at = rule.indexOf(':');
        if (at < 0) continue;
        const prop = rule.slice(0, at).trim().replace(/-([a-z])/g, (_, c) => c.toUpperCase());
        this.style[prop] = rule.slice(at + 1).trim();
      }
    }
  }
  removeAttribute(n) { this.attributes.delete(n.toLowerCase()); }
  hasAttribute(n) { return this.attributes.has(n.toLowerCase()); }
  get id() { return this.getAttribute('id') || ''; }
  set id(v) { this.setAttribute('id', v); }
  get name() { return this.getAttribute('name') || ''; }
  set name(v) { this.setAttribute('name', v); }
  get className() { return this.getAttribute('class') || ''; }
  set className(v) { this.setAttribute('class', v); }
  get tabIndex() { const t = this.getAttribute('tabindex'); return t === null ? 0 : Number(t); }
  set tabIndex(v) { this.setAttribute('tabindex', v); }
  get offsetWidth() { return 0; }
  get offsetHeight() { return 0; }
  get offsetLeft() { return 0; }
  get offsetTop() { return 0; }
  click() { this.dispatchEvent(new FakeEvent('click', { bubbles: true })); }
  focus() { this.ownerDocument.activeElement = this; }
  blur() { if (this.ownerDocument.activeElement === this) this.ownerDocument.activeElement = this.ownerDocument.body; }
  descendants() {
    const out = [];
    const walk = (n) => { for (const c of n.childNodes) if (c.nodeType === 1) { out.push(c); walk(c); } };
    walk(this);
    return out;
  }
}

class InputElement extends Element {
  get type() { return (this.getAttribute('type') || 'text').toLowerCase(); }
  get value() { return this._value !== undefined ? this._value : (this.getAttribute('value') || ''); }
  set value(v) {
    this._value = v === null ? '' : String(v);
    this.selectionStart = this.selectionEnd = this._value.length;
  }
  get checked() { return !!this._checked; }
  set checked(v) { this._checked = !!v; }
  setSelectionRange(start, end) { this.selectionStart = start; this.selectionEnd = end; }
  select() { this.setSelectionRange(0, this.value.length); }
}

class TextAreaElement extends InputElement {}

export class OptionElement extends Element {
  get text() { return this.textContent; }
  set text(v) { this.textContent = v; }
  get value() { const v = this.getAttribute('value'); return v === null ? this.text : v; }
  set value(v) { this.setAttribute('value', v); }
  get selected() { return !!this._selected; }
  set selected(v) {
    const select = this.parentNode;
    if (v && select && select.tagName === 'SELECT') for (const o of select.options) o._selected = false;
    this._selected = !!v;
  }
}

class SelectElement extends Element {
  // Like the browser's option collection, setting its length drops options.
  get options() {
    const list = this.childNodes.filter((n) => n instanceof OptionElement);
    return new Proxy(list, {
      set: (target, key, value) => {
        if (key === 'length') this.length = value; else target[key] = value;
        return true;
      },
    });
  }
  get length() { return this.options.length; }
  set length(n) { for (const o of this.options.slice(n)) this.removeChild(o); }
  get selectedIndex() { return this.options.findIndex((o) => o._selected); }
  set selectedIndex(i) { this.options.forEach((o, k) => { o._selected = k === i; }); }
  get value() { const i = this.selectedIndex; return i < 0 ? '' : this.options[i].value; }
  set value(v) { this.selectedIndex = this.options.findIndex((o) => o.value === String(v)); }
  add(option, before) {
    let ref = null;
    if (typeof before === 'number') ref = this.options[before] || null;
    else if (before) ref = before;
    this.insertBefore(option, ref);
  }
  remove(i) { const o = this.options[i]; if (o) this.removeChild(o); }
  // A single-choice list always shows an option while it has any.
  childrenChanged() {
    const options = this.options;
    if (options.length && !options.some((o) => o._selected)) options[0]._selected = true;
    super.childrenChanged();
  }
}

const KINDS = { INPUT: InputElement, TEXTAREA: TextAreaElement, OPTION: OptionElement, SELECT: SelectElement };

export class Document extends Node {
  constructor() {
    super(null);
    this.ownerDocument = this;
    this.nodeType = 9;
    this.readyState = 'loading';
    this.currentScript = null;
    this.documentElement = this.createElement('html');
    this.appendChild(this.documentElement);
    this.head = this.documentElement.appendChild(this.createElement('head'));
    this.body = this.documentElement.appendChild(this.createElement('body'));
    this.activeElement = this.body;
    this.defaultView = null;
  }
  createElement(tag) {
    const Kind = KINDS[tag.toUpperCase()] || Element;
    return new Kind(this, tag);
  }
  createTextNode(data) { return new Text(this, String(data)); }
  all() { return this.documentElement.descendants().concat([this.documentElement]); }
  getElementById(id) { return this.all().find((e) => e.id === id) || null; }
  getElementsByName(name) { return this.all().filter((e) => e.getAttribute('name') === name); }
  getElementsByTagName(tag) { return this.all().filter((e) => e.tagName === tag.toUpperCase()); }
  get forms() { return this.getElementsByTagName('form'); }
  createEvent() { throw new Error('createEvent is not needed by the page scripts'); }
}

// Builds an element: h('select', {name: 'day'}, [h('option', {value: '1'}, '1')]).
export function h(doc, tag, attributes = {}, children = []) {
  const el = doc.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) el.setAttribute(k, v);
  for (const c of [].concat(children)) {
    if (typeof c === 'string') el.appendChild(new Text(doc, c));
    else el.appendChild(c);
  }
  return el;
}

// A document with one form and a window running the given page scripts
// (names under src/pages/JS). Returns { doc, win, form, el }.
export function page(scripts, { build } = {}) {
  const doc = new Document();
  const form = h(doc, 'form', { name: 'TestForm', id: 'TestForm' });
  doc.body.appendChild(form);
  const el = (tag, attributes, children) => h(doc, tag, attributes, children);
  if (build) build({ doc, form, el });

  const win = {
    document: doc,
    console,
    printed: [],
    listeners: [],
    addEventListener(type, fn) { this.listeners.push({ type, fn }); },
    removeEventListener(type, fn) { this.listeners = this.listeners.filter((l) => !(l.type === type && l.fn === fn)); },
    fire(type) { for (const l of [...this.listeners]) if (l.type === type) l.fn(new FakeEvent(type)); },
    print() { this.printed.push(snapshot(doc)); },
    Event: FakeEvent,
    Option: function Option(text, value) {
      const o = doc.createElement('option');
      o.text = text;
      if (value !== undefined) o.value = value;
      return o;
    },
  };
  win.window = win;
  doc.defaultView = win;
  vm.createContext(win);
  for (const name of scripts) runScript(win, name);
  return { doc, win, form, el };
}

// Runs one page script as the page would load it: as the current script,
// from its resource address.
export function runScript(win, name) {
  const doc = win.document;
  const script = h(doc, 'script', { src: 'res://Vexlo.exe/JS/' + name.toLowerCase() });
  doc.head.appendChild(script);
  doc.currentScript = script;
  try {
    vm.runInContext(fs.readFileSync(path.join(PAGES, 'JS', name), 'utf8'), win, { filename: name });
  } finally {
    doc.currentScript = null;
  }
}

function snapshot(doc) {
  const show = (id) => { const e = doc.getElementById(id); return e ? e.style.display : undefined; };
  const day = doc.getElementById('DayDiv');
  return { menuBar: show('MenuBarTD'), daySelect: show('DaySelectBox'), dayDiv: day ? day.textContent : undefined };
}

// Types text into a field the way a person does: key down, the character
// replaces the selection, input, key up.
export function type(field, text) {
  for (const ch of text) {
    const keyCode = ch === ' ' ? 0x20 : ch.toUpperCase().charCodeAt(0);
    if (!field.dispatchEvent(new FakeEvent('keydown', { bubbles: true, keyCode, key: ch }))) continue;
    const value = field.value;
    const start = field.selectionStart ?? value.length;
    const end = field.selectionEnd ?? value.length;
    field.value = value.slice(0, start) + ch + value.slice(end);
    field.setSelectionRange(start + 1, start + 1);
    field.dispatchEvent(new FakeEvent('input', { bubbles: true }));
    field.dispatchEvent(new FakeEvent('keyup', { bubbles: true, keyCode, key: ch }));
  }
}

export function press(field, key, keyCode) {
  const down = new FakeEvent('keydown', { bubbles: true, keyCode, key });
  field.dispatchEvent(down);
  field.dispatchEvent(new FakeEvent('keyup', { bubbles: true, keyCode, key }));
  return down;
}
