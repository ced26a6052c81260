// Body figures of the measurement page and the utility calculator: body mass
// index, waist-to-hip ratio, YMCA and US Army body fat with the factor
// tables, lean and fat pounds, and the texts they are shown in.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page } from './fake_dom.mjs';

const w = page(['BODYFAT.JS']).win;

describe('number texts', () => {
  test('cut, never rounded, shortest text, float noise ignored', () => {
    const cases = [
      [7, 3, '7'], [6.5, 3, '6.5'], [23.756, 2, '23.75'], [17.950000000000003, 3, '17.95'],
      [0.29999999999, 3, '0.3'], [2.71828, 3, '2.718'], [-3.5, 3, '-3.5'], [NaN, 3, '0'], [Infinity, 2, '0'],
    ];
    for (const [value, places, text] of cases) assert.equal(w.cut_decimals(value, places), text, String(value));
  });
  test('a figure below zero or not a number shows 0', () => {
    assert.equal(w.figure_text(-0.5), '0');
    assert.equal(w.figure_text(NaN), '0');
    assert.equal(w.figure_text(123.4567), '123.456');
  });
});

describe('body mass index and waist to hip', () => {
  test('150 lb at 5 ft 9 in is 22.1; a raw 24.96 shows 25.0', () => {
    assert.equal(w.cal_bmi(150, 69), '22.1');
    // 24.96 = w / h^2 * 703 for h = 10 and w = 2496 / 703.
    assert.equal(w.cal_bmi(2496 / 703, 10), '25.0');
  });
  test('no height, no index', () => {
    assert.equal(w.cal_bmi(150, 0), '0');
    assert.equal(w.cal_bmi(0, 0), '0');
  });
  test('waist 30 over hips 0 is 0; the ratio is cut after two decimals', () => {
    assert.equal(w.waist_to_hip_text(30, 0), '0');
    assert.equal(w.waist_to_hip_text(0, 0), '0');
    assert.equal(w.waist_to_hip_text(32, 38), '0.84');
  });
});

describe('YMCA', () => {
  test('male and female formulas, rounded to whole percent', () => {
    // ((-98.42 + 4.15 * 34 - 0.082 * 180) / 180) * 100 = 15.7...
    assert.equal(w.ymca_body_fat(0, 34, 180), 16);
    // ((-76.76 + 4.15 * 30 - 0.082 * 140) / 140) * 100 = 26.0...
    assert.equal(w.ymca_body_fat(2, 30, 140), 26);
  });
});

describe('US Army factor tables', () => {
  const tables = [
    // [lookup, start, rows, first row, last row, law, closeness]
    ['AbdNeckFactor', 5, 36, [53.44, 55.06, 56.61, 58.09], [122.50, 122.70, 122.91, 123.11], (x) => 76.462 * Math.log10(x), 0.005],
    ['MaleHeightFactor', 60, 25, [75.23, 75.35, 75.48, 75.60], [85.26, 85.35, 85.44, 85.53], (h) => 68.668 * Math.log10(h) - 46.874, 0.01],
    ['FemaleHeightFactor', 55, 30, [71.97, 72.30, 72.62, 72.95], [109.92, 110.24, 110.57, 110.90], (h) => 1.30856 * h, 0.01],
    ['HipFactor', 30, 24, [13.19, 13.30, 13.41, 13.52], [23.30, 23.41, 23.52, 23.63], (v) => 0.43949 * v, 0.01],
    ['ForearmFactor', 5, 11, [19.98, 20.98, 21.98, 22.98], [59.95, 60.95, 61.95, 62.95], (v) => 3.99681 * v, 0.01],
    ['NeckFactor', 5, 11, [6.77, 7.11, 7.45, 7.79], [20.31, 20.65, 20.99, 21.33], (v) => 1.35409 * v, 0.01],
    ['WristFactor', 5, 11, [2.54, 2.67, 2.80, 2.93], [7.63, 7.76, 7.89, 8.01], (v) => 0.50891 * v, 0.01],
  ];
  for (const [name, start, rows, first, last, law, closeness] of tables) {
    test(name + ': given rows exactly, the others by the law, bounds', () => {
      const f = w[name];
      for (let c = 0; c < 4; c++) {
        assert.equal(f(start + c * 0.25), first[c], `${name}(${start + c * 0.25})`);
        assert.equal(f(start + rows - 1 + c * 0.25), last[c], `${name}(${start + rows - 1 + c * 0.25})`);
      }
      for (let r = 1; r < rows - 1; r++) {
        for (let c = 0; c < 4; c++) {
          const v = start + r + c * 0.25;
          assert.ok(Math.abs(f(v) - law(v)) <= closeness + 1e-9, `${name}(${v}) = ${f(v)}, law ${law(v)}`);
          // A value inside a quarter takes its quarter's entry.
          assert.equal(f(v + 0.2), f(v));
        }
      }
      assert.equal(f(start - 0.01), null);
      assert.equal(f(start + rows), null);
      assert.equal(f(NaN), null);
    });
  }
  test('WeightFactor: one value a pound from 90 to 279', () => {
    assert.deepEqual([90, 91, 92].map(w.WeightFactor), [134.08, 134.58, 135.08]);
    assert.deepEqual([277, 278, 279].map(w.WeightFactor), [185.53, 185.70, 185.86]);
    for (let p = 93; p < 277; p++) assert.ok(Math.abs(w.WeightFactor(p + 0.5) - (105.399 * Math.log10(p) - 71.910)) <= 0.05, String(p));
    assert.equal(w.WeightFactor(89.9), null);
    assert.equal(w.WeightFactor(280), null);
  });
});

describe('US Army body fat', () => {
  const male = { height: 70, weight: 0, hips: 0, abdominals: 34, neck: 15, forearm: 0, wrist: 0 };
  const female = { height: 65, weight: 140, hips: 38, abdominals: 0, neck: 13, forearm: 10, wrist: 6 };
  test('male: abdominals 34, neck 15, height 70 gives 17.95 (weight not needed)', () => {
    assert.equal(w.cut_decimals(w.us_army_body_fat(0, male), 3), '17.95');
  });
  test('male out of bounds gives 0', () => {
    assert.equal(w.us_army_body_fat(0, { ...male, height: 59 }), 0);
    assert.equal(w.us_army_body_fat(0, { ...male, neck: 31 }), 0);       // x = 3
    assert.equal(w.us_army_body_fat(0, { ...male, abdominals: NaN }), 0);
  });
  test('female: the six factors', () => {
    const expected = (w.WeightFactor(140) + w.HipFactor(38)) -
      (w.FemaleHeightFactor(65) + w.ForearmFactor(10) + w.NeckFactor(13) + w.WristFactor(6));
    assert.equal(w.us_army_body_fat(2, female), expected);
    assert.ok(expected > 10 && expected < 40);
  });
  test('female with any girth outside the bounds gives 0', () => {
    for (const change of [{ hips: 29.9 }, { hips: 53.5 }, { neck: 4 }, { forearm: 16 }, { wrist: 15.5 },
                          { weight: 271 }, { weight: 89 }, { height: 54 }, { neck: NaN }]) {
      assert.equal(w.us_army_body_fat(1, { ...female, ...change }), 0, JSON.stringify(change));
    }
  });
});

describe('lean and fat pounds', () => {
  test('fat and lean of the weight, cut after three decimals', () => {
    assert.deepEqual({ ...w.lean_fat_texts(20, 150.5) }, { fat: '30.1', lean: '120.4' });
    assert.deepEqual({ ...w.lean_fat_texts(-10, 100) }, { fat: '0', lean: '110' });
  });
});
