// Shared record-page scripts: character tests, number texts, day and month
// lists, field checks and the relays to the program.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page } from './fake_dom.mjs';

// A record page with the hidden relays; clicks on "vc_msg" are recorded.
function recordPage(build) {
  const p = page(['VALIDATIONS.JS'], { build });
  p.win.write_hidden_relays();
  p.messages = [];
  p.clicks = [];
  for (const name of ['vc_msg', 'ab_dlg', 'utilities_dlg', 'before_unload', 'bk_changed']) {
    p.doc.getElementById(name).addEventListener('click', (e) => {
      p.clicks.push(name);
      if (name === 'vc_msg') p.messages.push(e.target.value);
    });
  }
  return p;
}

function optionPairs(select) {
  return select.options.map((o) => [o.text, o.value]);
}

const SPECIALS = '~`!@#$%^&*()_-+=|\\{[}];:"\'/?>.<,';

describe('character tests', () => {
  const { win } = page(['VALIDATIONS.JS']);

  test('isDigit accepts exactly the ten digits', () => {
    for (let code = 0; code < 128; code++) {
      const c = String.fromCharCode(code);
      assert.equal(win.isDigit(c), code >= 48 && code <= 57, JSON.stringify(c));
    }
    assert.equal(win.isDigit(''), false);
    assert.equal(win.isDigit('12'), false);
  });

  test('isAllDigits', () => {
    const cases = [['', true], ['0', true], ['0123456789', true], ['12a', false], [' 1', false],
      ['-1', false], ['1.5', false], ['١', false]];
    for (const [s, want] of cases) assert.equal(win.isAllDigits(s), want, JSON.stringify(s));
  });

  test('isSpecialChar accepts exactly the 32 punctuation characters', () => {
    assert.equal(new Set(SPECIALS).size, 32);
    for (let code = 0; code < 128; code++) {
      const c = String.fromCharCode(code);
      assert.equal(win.isSpecialChar(c), SPECIALS.includes(c), JSON.stringify(c));
    }
    assert.equal(win.isSpecialChar('!!'), false);
    assert.equal(win.isSpecialChar(''), false);
  });

  test('isAllSpaces', () => {
    const cases = [['', true], [' ', true], ['     ', true], [' a ', false], ['\t', false], ['  .', false]];
    for (const [s, want] of cases) assert.equal(win.isAllSpaces(s), want, JSON.stringify(s));
  });
});

describe('number texts', () => {
  const { win } = page(['VALIDATIONS.JS']);

  test('get_float and GetLimString cut after the decimal point', () => {
    const cases = [
      ['GetLimString', ['2.71828'], '2.718'],
      ['GetLimString', ['1234'], '1234'],
      ['GetLimString', ['-3'], '0'],
      ['GetLimString', ['-0.25'], '0'],
      ['GetLimString', ['0.5'], '0.5'],
      ['GetLimString', [12.34567], '12.345'],
      ['get_float', ['10.567', 1], '10.5'],
      ['get_float', ['10.567', 2], '10.56'],
      ['get_float', ['10.5', 3], '10.5'],
      ['get_float', ['42', 2], '42'],
      ['get_float', ['-7.891', 1], '-7.8'],
    ];
    for (const [fn, args, want] of cases) {
      assert.equal(win[fn](...args), want, `${fn}(${args.join(', ')})`);
    }
  });
});

describe('day and month lists', () => {
  function datePage() {
    return page(['VALIDATIONS.JS'], {
      build: ({ form, el }) => {
        form.appendChild(el('select', { name: 'month' }));
        form.appendChild(el('select', { name: 'cday' }));
        form.appendChild(el('input', { type: 'text', name: 'year' }));
      },
    });
  }

  test('set_days rebuilds the day list for the month and keeps a day that still exists', () => {
    const cases = [
      // [month, year, previous day, day clicked, days in month, day shown afterwards]
      [2, 2024, 31, false, 29, null],
      [2, 2023, 10, false, 28, '10'],
      [2, 1900, 1, false, 28, '1'],
      [2, 2000, 29, false, 29, '29'],
      [4, 2010, 15, false, 30, '15'],
      [4, 2010, 31, false, 30, null],
      [12, 2010, 31, false, 31, '31'],
      [3, 2010, 31, true, 31, '31'],
    ];
    for (const [month, year, previous, clicked, count, shown] of cases) {
      const { doc, win } = datePage();
      const cday = doc.getElementsByName('cday')[0];
      win.set_days(3, cday, 2010, false);          // a month of 31 days first
      cday.value = String(previous);
      assert.equal(cday.value, String(previous));
      doc.getElementsByName('year')[0].value = String(year);

      win.set_days(month, 'cday', 'year', clicked);

      const label = `${previous} -> ${month}/${year}`;
      assert.deepEqual(optionPairs(cday), Array.from({ length: count }, (_, i) => [String(i + 1), String(i + 1)]), label);
      if (shown === null) assert.notEqual(cday.value, String(previous), label);
      else assert.equal(cday.value, shown, label);
    }
  });

  test('set_days reads the month and year from their lists', () => {
    const { doc, win } = datePage();
    const month = doc.getElementsByName('month')[0];
    win.write_month_options(month);
    month.value = '2';
    doc.getElementsByName('year')[0].value = '2004';
    win.set_days(month, 'cday', doc.getElementsByName('year')[0], false);
    assert.equal(doc.getElementsByName('cday')[0].options.length, 29);
  });

  test('write_month_options writes Jan to Dec with values 1 to 12, whatever the date', () => {
    const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
    for (const today of ['2024-01-31T10:00:00', '2023-03-31T23:59:00', '2024-02-29T00:00:00']) {
      const { doc, win } = datePage();
      const RealDate = win.Date || Date;
      const fixed = new RealDate(today).getTime();
      win.Date = class extends RealDate {
        constructor(...a) { super(...(a.length ? a : [fixed])); }
        static now() { return fixed; }
      };
      const month = doc.getElementsByName('month')[0];
      win.write_month_options(month);
      assert.deepEqual(optionPairs(month), months.map((m, i) => [m, String(i + 1)]), today);
    }
  });

  test('list writers fill the select the writing script sits in', () => {
    const { doc, win } = datePage();
    const month = doc.getElementsByName('month')[0];
    const script = doc.createElement('script');
    month.appendChild(script);
    doc.currentScript = script;
    win.write_month_options();
    doc.currentScript = null;
    assert.equal(month.options.length, 12);
  });

  test('day lists follow the default programme rhythm', () => {
    const { doc, win, form, el } = datePage();
    const lists = {};
    for (const [name, fn] of [['all', 'write_dailymeal_day_options'], ['upper', 'write_UB_day_options'],
      ['lower', 'write_LB_day_options'], ['aero', 'write_aero_day_options']]) {
      const select = el('select', { name });
      form.appendChild(select);
      win[fn](select);
      lists[name] = select.options.map((o) => Number(o.value));
      assert.deepEqual(select.options.map((o) => o.text), lists[name].map(String), name);
    }
    assert.deepEqual(lists.all, Array.from({ length: 84 }, (_, i) => i + 1));

    // Day types of the programme calendar: 1 upper, 2 aerobics, 3 lower, 0 free.
    const known = { 1: 1, 2: 2, 3: 3, 5: 1, 7: 0, 8: 3, 10: 1, 12: 3, 14: 0, 15: 1, 84: 0 };
    const listOf = { 1: 'upper', 2: 'aero', 3: 'lower' };
    for (const [day, kind] of Object.entries(known)) {
      for (const [k, name] of Object.entries(listOf)) {
        assert.equal(lists[name].includes(Number(day)), Number(k) === kind, `day ${day} in ${name}`);
      }
    }
    // Every day but the weekly free day belongs to exactly one list, in order.
    const workout = [...lists.upper, ...lists.lower, ...lists.aero];
    assert.equal(new Set(workout).size, workout.length);
    assert.deepEqual([...workout].sort((a, b) => a - b), lists.all.filter((d) => d % 7 !== 0));
    for (const name of ['upper', 'lower', 'aero']) {
      assert.deepEqual(lists[name], [...lists[name]].sort((a, b) => a - b), name);
    }
    assert.equal(lists.upper.length, lists.lower.length);
    assert.equal(lists.aero.length, lists.upper.length * 2);
    assert.ok(doc);
  });
});

describe('field checks', () => {
  function fieldPage(unit = 'lbs') {
    const p = recordPage(({ form, el }) => {
      form.appendChild(el('input', { type: 'text', name: 'day', value: '5' }));
      form.appendChild(el('input', { type: 'text', name: 'weight', value: '' }));
      form.appendChild(el('select', { name: 'unit2' }, [el('option', { value: 'lbs' }, 'lbs'), el('option', { value: 'kg' }, 'kg')]));
    });
    p.doc.getElementsByName('unit2')[0].value = unit;
    p.field = p.doc.getElementsByName('weight')[0];
    return p;
  }

  test('day_test accepts days 1 to 84 and reports anything else', () => {
    const FROM = '\nEnter day from 1 to 84.';
    const BETWEEN = '\nEnter day between 1 to 84.';
    const cases = [['1', null], ['84', null], ['42', null], ['', FROM], ['0', FROM], ['85', FROM], ['100', FROM],
      ['abc', BETWEEN], ['-5', BETWEEN], ['4.5', BETWEEN], [' 7', BETWEEN]];
    for (const [value, message] of cases) {
      const p = fieldPage();
      const day = p.doc.getElementsByName('day')[0];
      day.value = value;
      const found = p.win.day_test();
      assert.equal(found, message !== null, JSON.stringify(value));
      assert.deepEqual(p.messages, message === null ? [] : [message], JSON.stringify(value));
      assert.equal(day.value, message === null ? value : '1', JSON.stringify(value));
      if (message !== null) assert.equal(p.doc.activeElement, day);
    }
  });

  test('error_if checks report their message, restore the default and focus the field', () => {
    const cases = [
      // [function, arguments after the field, unit, entered, message or null, value afterwards]
      ['error_if_non_numeric', [7], 'lbs', '', null, '7'],
      ['error_if_non_numeric', [7], 'lbs', '12', null, '12'],
      ['error_if_non_numeric', [7], 'lbs', '1a', '\nThis field must have numeric value.', '7'],
      ['error_if_non_numeric', [0], 'lbs', '  ', '\nThis field must have numeric value.', '0'],
      ['error_if_less_than', [5, 9], 'lbs', '', null, '9'],
      ['error_if_less_than', [5, 9], 'lbs', '5', null, '5'],
      ['error_if_less_than', [5, 9], 'lbs', '4', 'It must be greater than 5.', '9'],
      ['error_if_greater_than', [300, 0], 'lbs', '', null, '0'],
      ['error_if_greater_than', [300, 0], 'lbs', '300', null, '300'],
      ['error_if_greater_than', [300, 0], 'lbs', '300.5', 'It must be upto 300.', '0'],
      ['error_if_weight_greater_than', [22043.995, 9999, 0], 'lbs', '22043.995', null, '22043.995'],
      ['error_if_weight_greater_than', [22043.995, 9999, 0], 'lbs', '22044', 'It must be upto 22043.995.', '0'],
      ['error_if_weight_greater_than', [22043.995, 9999, 0], 'kg', '10000', 'It must be upto 9999.', '0'],
      ['error_if_weight_greater_than', [22043.995, 9999, 0], 'kg', '9999', null, '9999'],
      ['error_if_weight_greater_than1', [100, 0], 'lbs', '101', 'It must be upto 100.', '0'],
      ['error_if_weight_greater_than1', [100, 0], 'kg', '220', null, '220'],
      ['error_if_weight_greater_than1', [100, 0], 'kg', '221', 'It must be upto 220.462.', '0'],
      ['error_if_weight_less_than1', [10, 1], 'lbs', '9', 'It must be greater than 10.', '1'],
      ['error_if_weight_less_than1', [10, 1], 'kg', '22', 'It must be greater than 22.0462.', '1'],
      ['error_if_weight_less_than1', [10, 1], 'kg', '23', null, '23'],
      ['error_if_non_float', [0], 'lbs', '', null, '0'],
      ['error_if_non_float', [0], 'lbs', '5.50', null, '5.5'],
      ['error_if_non_float', [0], 'lbs', '0', null, '0'],
      // Only a whole number in plain notation is a number: what is shown is what is stored.
      ['error_if_non_float', [0], 'lbs', '3abc', '\nOnly positive numerical values allowed', '0'],
      ['error_if_non_float', [0], 'lbs', '1e308', '\nOnly positive numerical values allowed', '0'],
      ['error_if_non_float', [0], 'lbs', '12.5.3', '\nOnly positive numerical values allowed', '0'],
      ['error_if_non_float', [0], 'lbs', 'Infinity', '\nOnly positive numerical values allowed', '0'],
      ['error_if_non_float', [0], 'lbs', ' 7 ', null, '7'],
      ['error_if_non_float', [0], 'lbs', '.5', null, '0.5'],
      ['error_if_non_float', [0], 'lbs', '0.0000001', null, '0.0000001'],
      ['error_if_non_float', [0], 'lbs', '-2', '\nOnly positive numerical values allowed', '0'],
      ['error_if_non_float', [0], 'lbs', 'abc', '\nOnly positive numerical values allowed', '0'],
      ['error_if_non_float_ignore_neg', [0], 'lbs', '-2.50', null, '-2.5'],
      ['error_if_non_float_ignore_neg', [0], 'lbs', '', null, '0'],
      ['error_if_non_float_ignore_neg', [0], 'lbs', 'x1', '\nOnly numerical values allowed', '0'],
      ['error_if_non_float_ignore_neg', [0], 'lbs', '-1e3', '\nOnly numerical values allowed', '0'],
    ];
    for (const [fn, args, unit, entered, message, after] of cases) {
      const p = fieldPage(unit);
      p.field.value = entered;
      const label = `${fn}(${JSON.stringify(entered)}, ${args.join(', ')}) in ${unit}`;
      const found = p.win[fn](p.field, ...args);
      assert.equal(found, message !== null, label);
      assert.deepEqual(p.messages, message === null ? [] : [message], label);
      assert.equal(p.field.value, after, label);
      if (message !== null) assert.equal(p.doc.activeElement, p.field, label);
    }
  });

  test('a check also finds its field by name', () => {
    const p = fieldPage();
    p.field.value = 'x';
    assert.equal(p.win.error_if_non_numeric('weight', 3), true);
    assert.equal(p.field.value, '3');
  });
});

describe('relays to the program', () => {
  test('write_hidden_relays writes the hidden set into the form', () => {
    const { doc, form, win } = page(['VALIDATIONS.JS']);
    win.write_hidden_relays();
    for (const name of ['before_unload', 'vc_msg', 'ab_dlg', 'utilities_dlg', 'bk_changed']) {
      const button = doc.getElementsByName(name);
      assert.equal(button.length, 1, name);
      assert.equal(button[0].getAttribute('type'), 'button', name);
      assert.ok(form.descendants().includes(button[0]), name);
    }
    for (const name of ['save_move', 'error_found']) {
      const input = doc.getElementsByName(name);
      assert.equal(input.length, 1, name);
      assert.equal(input[0].getAttribute('type'), 'hidden', name);
      assert.equal(input[0].value, '0', name);
      assert.ok(form.descendants().includes(input[0]), name);
    }
  });

  test('change marking and the menu relays click the right hidden element', () => {
    const p = recordPage();
    const saveMove = p.doc.getElementsByName('save_move')[0];
    assert.equal(p.win.changes_made(), true);
    assert.equal(saveMove.value, '1');
    assert.equal(p.win.reset_change(), true);
    assert.equal(saveMove.value, '0');
    p.win.display_about();
    p.win.display_utility();
    p.win.click_before_unload();
    assert.deepEqual(p.clicks, ['ab_dlg', 'utilities_dlg', 'before_unload']);
  });

  test('getRadioValue and the clearing helpers', () => {
    const p = recordPage(({ form, el }) => {
      for (const v of ['a', 'b', 'c']) form.appendChild(el('input', { type: 'radio', name: 'pick', value: v }));
      form.appendChild(el('select', { name: 'list' }, [el('option', {}, 'x'), el('option', {}, 'y')]));
      form.appendChild(el('input', { type: 'text', name: 'note', value: 'text' }));
    });
    assert.equal(p.win.getRadioValue('pick'), '');
    p.doc.getElementsByName('pick')[1].checked = true;
    assert.equal(p.win.getRadioValue('pick'), 'b');
    p.win.clear_all_options(p.doc.getElementsByName('list')[0]);
    assert.equal(p.doc.getElementsByName('list')[0].options.length, 0);
    p.win.clear_field('note');
    assert.equal(p.doc.getElementsByName('note')[0].value, '');
  });

  test('print_report prints without the menu bar and day list, with the day, then restores', () => {
    const p = recordPage(({ form, el }) => {
      form.appendChild(el('div', { id: 'MenuBarTD' }));
      form.appendChild(el('select', { name: 'day', id: 'DaySelectBox' }, [el('option', { value: '12' }, '12'), el('option', { value: '15' }, '15')]));
      form.appendChild(el('div', { id: 'DayDiv' }));
    });
    p.doc.getElementById('DaySelectBox').value = '15';
    p.win.print_report();
    assert.deepEqual(p.win.printed, [{ menuBar: 'none', daySelect: 'none', dayDiv: '15' }]);
    assert.equal(p.doc.getElementById('MenuBarTD').style.display, '');
    assert.equal(p.doc.getElementById('DaySelectBox').style.display, '');
    assert.equal(p.doc.getElementById('DayDiv').textContent, '');
  });

  test('print_report waits for the end of printing when the engine prints later', () => {
    const p = recordPage(({ form, el }) => {
      form.appendChild(el('div', { id: 'MenuBarTD' }));
      form.appendChild(el('input', { type: 'text', name: 'day', value: '3' }));
      form.appendChild(el('div', { id: 'DayDiv' }));
    });
    p.win.print = function () { this.fire('beforeprint'); };
    p.win.print_report();
    assert.equal(p.doc.getElementById('MenuBarTD').style.display, 'none');
    assert.equal(p.doc.getElementById('DayDiv').textContent, '3');
    p.win.fire('afterprint');
    assert.equal(p.doc.getElementById('MenuBarTD').style.display, '');
    assert.equal(p.doc.getElementById('DayDiv').textContent, '');
  });
});

describe('page frame styles', () => {
  test('loading the script links the button and frame style sheets from its own folder', () => {
    const { doc } = page(['VALIDATIONS.JS']);
    const hrefs = doc.getElementsByTagName('link').map((l) => [l.getAttribute('rel'), l.getAttribute('href')]);
    assert.deepEqual(hrefs, [['stylesheet', 'res://Vexlo.exe/CSS/flybuttons.css'], ['stylesheet', 'res://Vexlo.exe/CSS/frame.css']]);
  });

  test('image buttons change face with the mouse', () => {
    const p = recordPage(({ form, el }) => {
      form.appendChild(el('input', { type: 'image', name: 'Save', class: 'mouseBeOffMe' }));
      form.appendChild(el('input', { type: 'text', name: 'other', class: 'field' }));
    });
    const save = p.doc.getElementsByName('Save')[0];
    const other = p.doc.getElementsByName('other')[0];
    const faces = [];
    for (const type of ['mouseover', 'mousedown', 'mouseup', 'mouseout']) {
      save.dispatchEvent(new p.win.Event(type, { bubbles: true }));
      other.dispatchEvent(new p.win.Event(type, { bubbles: true }));
      faces.push(save.className);
    }
    assert.deepEqual(faces, ['mouseBeOnMe', 'mouseBeDown', 'mouseBeUp', 'mouseBeOffMe']);
    assert.equal(other.className, 'field');
  });
});
