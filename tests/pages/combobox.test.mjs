// The editable combo box of the setup pages.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page, runScript, type, press } from './fake_dom.mjs';

const NAMES = ['Bench press', 'Bent-over row', 'Squat', 'Calf raise'];

// A setup page with a combo box declared as the pages declare it.
function comboPage(names = NAMES, attributes = {}) {
  const p = page(['VALIDATIONS.JS'], {
    build: ({ form, el }) => {
      form.appendChild(el('span', { id: 'before' }, 'Name'));
      form.appendChild(el('select', { class: 'combobox', name: 'pfcombotxt', style: 'width:260px', onchange: 'pageChange()', ...attributes },
        names.map((n, i) => el('option', { value: String(2 * i + 2) }, n))));
    },
  });
  p.win.write_hidden_relays();
  p.win.isNewSetupRecord = true;
  runScript(p.win, 'COMBOBOX.JS');
  p.text = p.doc.getElementById('pfcombotxt_text');
  p.popup = p.doc.getElementById('pfcombotxt_popup');
  p.saveMove = p.doc.getElementsByName('save_move')[0];
  p.changes = [];
  p.popup.addEventListener('change', () => p.changes.push([p.popup.value, p.text.value]));
  return p;
}

describe('building', () => {
  test('the declared list becomes the popup "AllUserCtrl" after a text field', () => {
    const p = comboPage();
    const wrapper = p.doc.getElementById('pfcombotxt');
    assert.deepEqual(p.doc.getElementsByName('AllUserCtrl'), [p.popup]);
    assert.equal(p.doc.getElementsByName('pfcombotxt').length, 0);
    assert.deepEqual(p.doc.getElementsByName('pfcombotxt_text'), [p.text]);
    assert.equal(p.text.getAttribute('type'), 'text');
    assert.deepEqual(wrapper.children, [p.text, p.popup]);
    assert.equal(wrapper.textfield, p.text);
    assert.equal(wrapper.popup, p.popup);
    assert.deepEqual(p.popup.options.map((o) => [o.text, o.value]), NAMES.map((n, i) => [n, String(2 * i + 2)]));
    // Other attributes stay with the list; it takes no tab stop.
    assert.equal(p.popup.getAttribute('onchange'), 'pageChange()');
    assert.equal(p.popup.getAttribute('tabindex'), '-1');
    // The field is 16 px narrower than the declared element, in Verdana.
    assert.equal(p.text.style.width, '244px');
    assert.match(p.text.style.fontFamily, /^Verdana/);
    assert.equal(p.popup.style.position, 'absolute');
  });

  test('the list covers the field\'s right end from the declared width, without reading the page\'s layout', () => {
    // A read of a size or position while the page loads forces a layout of
    // the page before the program has filled it.
    const reads = [];
    const proto = Object.getPrototypeOf(page([], { build: () => {} }).doc.body);
    const saved = {};
    for (const prop of ['offsetWidth', 'offsetHeight', 'offsetLeft', 'offsetTop']) {
      saved[prop] = Object.getOwnPropertyDescriptor(proto, prop);
      Object.defineProperty(proto, prop, { configurable: true, get() { reads.push(prop); return 0; } });
    }
    try {
      for (const [declared, width, clip] of [['width:260px', '260px', 'inset(0 0 0 240px)'],
                                             ['width:180px', '180px', 'inset(0 0 0 160px)']]) {
        const p = comboPage(NAMES, { style: declared });
        assert.equal(p.popup.style.width, width, declared);
        assert.equal(p.popup.style.clipPath, clip, declared);
      }
    } finally {
      for (const prop of Object.keys(saved)) Object.defineProperty(proto, prop, saved[prop]);
    }
    assert.deepEqual(reads, []);
  });

  test('building twice changes nothing', () => {
    const p = comboPage();
    p.win.build_combo_boxes();
    assert.equal(p.doc.getElementsByName('pfcombotxt_text').length, 1);
    assert.equal(p.doc.getElementsByName('AllUserCtrl').length, 1);
  });
});

// The whole text arrives at once (typed fast or pasted), then its last key comes up.
function enter(p, text) {
  p.text.value = text;
  p.text.dispatchEvent(new p.win.Event('input', { bubbles: true }));
  const last = text[text.length - 1];
  p.text.dispatchEvent(new p.win.Event('keyup', { bubbles: true, keyCode: last === ' ' ? 0x20 : last.toUpperCase().charCodeAt(0), key: last }));
}

describe('typing', () => {
  test('typed text completes to the first option starting with it, completed part selected', () => {
    const cases = [
      // [options, typed, field afterwards, selected part, option selected]
      [NAMES, 'Be', 'Bench press', 'nch press', 'Bench press'],
      [NAMES, 'be', 'Bench press', 'nch press', 'Bench press'],
      [NAMES, 'Bent', 'Bent-over row', '-over row', 'Bent-over row'],
      [NAMES, 'sq', 'Squat', 'uat', 'Squat'],
      [NAMES, 'calf ', 'Calf raise', 'raise', 'Calf raise'],
      [['Bent-over row', 'Bench press'], 'BE', 'Bent-over row', 'nt-over row', 'Bent-over row'],
      [NAMES, 'BENCH PRESS', 'BENCH PRESS', '', null],
      [NAMES, 'squat', 'squat', '', null],
      [NAMES, 'Dead', 'Dead', '', null],
      [['Row', 'Rowing machine'], 'row', 'row', '', null],
    ];
    for (const [names, typed, after, selected, option] of cases) {
      const p = comboPage(names);
      enter(p, typed);
      const label = `${typed} in [${names.join(', ')}]`;
      assert.equal(p.text.value, after, label);
      assert.equal(p.text.value.slice(p.text.selectionStart, p.text.selectionEnd), selected, label);
      const chosen = p.popup.selectedIndex < 0 ? null : p.popup.options[p.popup.selectedIndex].text;
      assert.equal(chosen, option, label);
    }
  });

  test('typing over the completed part goes on completing', () => {
    const p = comboPage();
    type(p.text, 'Ben');
    assert.equal(p.text.value, 'Bench press');
    type(p.text, 't');
    assert.equal(p.text.value, 'Bent-over row');
    assert.equal(p.text.value.slice(p.text.selectionStart, p.text.selectionEnd), '-over row');
  });

  test('keys below 0x2F other than the blank do not complete', () => {
    const p = comboPage();
    p.text.value = 'Sq';
    for (const [key, code] of [['Backspace', 8], ['Delete', 0x2E], ['ArrowLeft', 37], ['Shift', 16]]) {
      p.text.dispatchEvent(new p.win.Event('keyup', { bubbles: true, keyCode: code, key }));
      assert.equal(p.text.value, 'Sq', key);
    }
  });

  test('typing marks the page changed and selects the option equal to the text, or none', () => {
    const p = comboPage();
    assert.equal(p.saveMove.value, '0');
    p.text.value = 'Squat';
    p.text.dispatchEvent(new p.win.Event('input', { bubbles: true }));
    assert.equal(p.saveMove.value, '1');
    assert.equal(p.popup.value, '6');
    p.text.value = 'Squats';
    p.text.dispatchEvent(new p.win.Event('input', { bubbles: true }));
    assert.equal(p.popup.selectedIndex, -1);
    assert.deepEqual(p.changes, []);
  });

  test('Enter in the field is swallowed', () => {
    const p = comboPage();
    assert.equal(press(p.text, 'Enter', 13).defaultPrevented, true);
    assert.equal(press(p.text, 'a', 65).defaultPrevented, false);
  });
});

describe('choosing', () => {
  test('choosing an option copies its text and clears the new-record flag, before others hear of it', () => {
    const p = comboPage();
    p.popup.value = '4';
    p.popup.dispatchEvent(new p.win.Event('change', { bubbles: true }));
    assert.equal(p.text.value, 'Bent-over row');
    assert.equal(p.win.isNewSetupRecord, false);
    assert.deepEqual(p.changes, [['4', 'Bent-over row']]);
  });

  test('Down and Up move through the options as if chosen', () => {
    const p = comboPage();
    const steps = [
      // [key, code, option selected afterwards]
      ['ArrowDown', 40, 'Bent-over row'],
      ['ArrowDown', 40, 'Squat'],
      ['ArrowDown', 40, 'Calf raise'],
      ['ArrowDown', 40, 'Calf raise'],
      ['ArrowUp', 38, 'Squat'],
      ['ArrowUp', 38, 'Bent-over row'],
      ['ArrowUp', 38, 'Bench press'],
      ['ArrowUp', 38, 'Bench press'],
    ];
    for (const [key, code, option] of steps) {
      const event = press(p.text, key, code);
      assert.equal(event.defaultPrevented, true, key);
      assert.equal(p.popup.options[p.popup.selectedIndex].text, option, `${key} -> ${option}`);
      assert.equal(p.text.value, option, `${key} -> ${option}`);
    }
    // Each move was a change of the list; staying put was not.
    assert.deepEqual(p.changes.map((c) => c[1]), ['Bent-over row', 'Squat', 'Calf raise', 'Squat', 'Bent-over row', 'Bench press']);
  });

  test('Up with nothing selected goes to the last option', () => {
    const p = comboPage();
    p.popup.selectedIndex = -1;
    press(p.text, 'ArrowUp', 38);
    assert.equal(p.text.value, 'Calf raise');
    assert.equal(p.popup.selectedIndex, NAMES.length - 1);
  });
});

describe('options filled by the program', () => {
  test('options cleared and added later are those the combo completes and moves through', () => {
    const p = comboPage(['Old name']);
    // What the program does at page load: clear the list, then add options.
    p.popup.options.length = 0;
    for (const [text, value] of [['Default User', '1'], ['Dana', '2'], ['Alex', '4']]) {
      p.popup.add(new p.win.Option(text, value));
    }
    type(p.text, 'da');
    assert.equal(p.text.value, 'Dana');
    assert.equal(p.popup.value, '2');
    press(p.text, 'ArrowDown', 40);
    assert.equal(p.text.value, 'Alex');
    type(p.text, 'o');   // replaces the whole selected text
    assert.equal(p.text.value, 'o');
    assert.equal(p.popup.selectedIndex, -1);
  });
});
