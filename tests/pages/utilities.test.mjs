// The utility calculator: body mass index, target heart rate with its
// alerts, waist-to-hip ratio, and body fat by YMCA or US Army with only the
// inputs the chosen method needs shown.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page } from './fake_dom.mjs';

const ROWS = ['bfpweight', 'bfpwaist', 'bfpabs', 'bfpforearm', 'bfpneck', 'bfpwrist', 'bfphips', 'bfpheight'];

function utilityPage() {
  const p = page(['VALIDATIONS.JS', 'BODYFAT.JS', 'UTILITIES.JS'], {
    build: ({ form, el }) => {
      const select = (name, first, last) => {
        const s = el('select', { name, id: name });
        for (let n = first; n <= last; n++) s.appendChild(el('option', { value: String(n) }, String(n)));
        form.appendChild(s);
      };
      select('htf', 4, 7);
      select('hti', 0, 11);
      for (const name of ['bmiweight', 'Age', 'whwaist', 'hip']) form.appendChild(el('input', { type: 'text', name, id: name }));
      for (const name of ['bmi', 'hrratio', 'whratio', 'bfp']) form.appendChild(el('span', { id: name }));
      form.appendChild(el('select', { name: 'fatmethod', id: 'fatmethod' }, [
        el('option', { value: '0' }, 'YMCA'), el('option', { value: '1' }, 'US Army')]));
      for (const value of ['0', '1']) form.appendChild(el('input', { type: 'radio', name: 'Gender', value }));
      for (const name of ROWS.filter((r) => r !== 'bfpheight'))
        form.appendChild(el('tr', { id: 'row_' + name }, [el('input', { type: 'text', name, id: name, value: '0' })]));
      const height = el('tr', { id: 'row_bfpheight' });
      form.appendChild(height);
    },
  });
  // The height lists sit in their row, as on the page.
  const row = p.doc.getElementById('row_bfpheight');
  for (const [name, first, last] of [['bfpheight_feet_part', 4, 7], ['bfpheight_inch_part', 0, 11]]) {
    const s = p.doc.createElement('select');
    s.setAttribute('name', name);
    for (let n = first; n <= last; n++) {
      const o = p.doc.createElement('option');
      o.setAttribute('value', String(n));
      o.text = String(n);
      s.appendChild(o);
    }
    row.appendChild(s);
  }
  p.alerts = [];
  p.win.alert = (text) => p.alerts.push(String(text));
  p.set = (name, value) => { p.doc.getElementsByName(name)[0].value = value; };
  p.text = (id) => p.doc.getElementById(id).textContent;
  p.gender = (value) => { for (const r of p.doc.getElementsByName('Gender')) r.checked = r.value === value; };
  return p;
}

describe('body mass index', () => {
  test('5 ft 9 in and 150 lb is 22.1; a weight that is not a number gives 0', () => {
    const p = utilityPage();
    const cases = [['5', '9', '150', '22.1'], ['6', '0', '200', '27.1'], ['5', '9', 'abc', '0'], ['5', '9', '', '0']];
    for (const [feet, inches, weight, bmi] of cases) {
      p.set('htf', feet);
      p.set('hti', inches);
      p.set('bmiweight', weight);
      p.win.compute_bmi();
      assert.equal(p.text('bmi'), bmi, `${feet} ft ${inches} in, ${weight} lb`);
    }
  });
});

describe('target heart rate', () => {
  test('the range of an age, or the alert for an age it cannot use', () => {
    const range = 'Please enter an age between 12 and 90.';
    const letters = 'Please do not include letters.';
    const cases = [
      ['40', { text: '108 to 153' }], ['12', { text: '124 to 176' }], ['90', { text: '78 to 110' }],
      ['41', { text: '107 to 152' }], ['', { alert: range }], ['11', { alert: range }], ['91', { alert: range }],
      ['-5', { alert: range }], ['ab', { alert: letters }], ['4a', { alert: letters }],
    ];
    const p = utilityPage();
    for (const [age, want] of cases) assert.deepEqual({ ...p.win.target_heart_rate(age) }, want, `age "${age}"`);
  });
  test('Compute shows the range; bad input alerts and leaves the shown range alone', () => {
    const p = utilityPage();
    p.set('Age', '40');
    p.win.compute_target_heart_rate();
    assert.equal(p.text('hrratio'), '108 to 153');
    assert.deepEqual(p.alerts, []);
    p.set('Age', 'x1');
    p.win.compute_target_heart_rate();
    p.set('Age', '9');
    p.win.compute_target_heart_rate();
    assert.deepEqual(p.alerts, ['Please do not include letters.', 'Please enter an age between 12 and 90.']);
    assert.equal(p.text('hrratio'), '108 to 153');
  });
});

describe('waist to hip ratio', () => {
  test('whole numbers, rounded to two decimals, 0 when it cannot be computed', () => {
    const p = utilityPage();
    const cases = [['32', '38', '0.84'], ['30', '40', '0.75'], ['30.9', '40.9', '0.75'], ['29', '31', '0.94'],
      ['30', '0', '0'], ['x', '40', '0'], ['40', '40', '1']];
    for (const [waist, hips, ratio] of cases) {
      p.set('whwaist', waist);
      p.set('hip', hips);
      p.win.compute_waist_to_hip();
      assert.equal(p.text('whratio'), ratio, `${waist} / ${hips}`);
    }
  });
});

describe('body fat', () => {
  test('only the inputs the method and gender need are shown', () => {
    const p = utilityPage();
    const cases = [
      ['0', '0', ['bfpweight', 'bfpwaist']],
      ['0', '1', ['bfpweight', 'bfpwaist']],
      ['1', '0', ['bfpabs', 'bfpneck', 'bfpheight']],
      ['1', '1', ['bfpweight', 'bfpforearm', 'bfpneck', 'bfpwrist', 'bfphips', 'bfpheight']],
    ];
    for (const [method, gender, shown] of cases) {
      p.set('fatmethod', method);
      p.gender(gender);
      p.win.set_bfp_controls();
      const seen = ROWS.filter((r) => p.doc.getElementById('row_' + r).style.display !== 'none');
      assert.deepEqual(seen, shown, `method ${method}, gender ${gender}`);
    }
  });

  test('YMCA unrounded and US Army from the shared tables, two decimals and " %"', () => {
    const cases = [
      // method, gender, fields, shown
      ['0', '0', { bfpwaist: '34', bfpweight: '180' }, '15.51 %'],  // ((-98.42 + 141.1 - 14.76) / 180) * 100
      ['0', '1', { bfpwaist: '30', bfpweight: '140' }, '25.9 %'],   // ((-76.76 + 124.5 - 11.48) / 140) * 100
      ['0', '0', { bfpwaist: '34', bfpweight: '0' }, '0 %'],        // no weight: cannot be computed
      ['1', '0', { bfpabs: '34', bfpneck: '15', bfpheight_feet_part: '5', bfpheight_inch_part: '10' }, '17.95 %'],
      ['1', '0', { bfpabs: '34', bfpneck: '15', bfpheight_feet_part: '4', bfpheight_inch_part: '11' }, '0 %'],
      ['1', '1', { bfpweight: '140', bfphips: '38', bfpforearm: '10', bfpneck: '13', bfpwrist: '6',
        bfpheight_feet_part: '5', bfpheight_inch_part: '5' }, '25.31 %'],  // (154.29 + 16.70) - (85.06 + 39.97 + 17.60 + 3.05)
      ['1', '1', { bfpweight: '140', bfphips: '54', bfpforearm: '10', bfpneck: '13', bfpwrist: '6',
        bfpheight_feet_part: '5', bfpheight_inch_part: '5' }, '0 %'],
    ];
    for (const [method, gender, fields, shown] of cases) {
      const q = utilityPage();
      q.set('fatmethod', method);
      q.gender(gender);
      for (const [name, value] of Object.entries(fields)) q.set(name, value);
      q.win.compute_body_fat();
      assert.equal(q.text('bfp'), shown, JSON.stringify([method, gender, fields]));
    }
  });
});
