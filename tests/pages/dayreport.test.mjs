// Scripts of the day reports: the set rows of the workout reports, the
// aerobics minute tables with the exercise row and "High" "Point", and the
// meal report's interval titles.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page } from './fake_dom.mjs';

function reportPage(build) {
  return page(['VALIDATIONS.JS', 'DAYREPORT.JS'], { build });
}

describe('workout reports', () => {
  test('every set of every body part has its exercise, plan and actual cells', () => {
    const { doc, win, form, el } = reportPage();
    const body = el('tbody', { id: 'sets' });
    form.appendChild(el('table', {}, [body]));
    win.write_workout_report_rows(['quads', 'hamstrings', 'calves', 'abs'], ['Q', 'H', 'C', 'A'], 'sets');
    const rows = body.children;
    assert.equal(rows.length, 24);
    for (const [part, first] of [['quads', 1], ['abs', 19]]) {
      for (let k = 1; k <= 6; k++) {
        const row = doc.getElementById(part + k).parentNode;
        assert.equal(row, rows[first + k - 2]);
        const ids = row.children.map((c) => c.id).filter(Boolean);
        const s = first + k - 1;
        assert.deepEqual(ids, [part + k, 'preps' + s, 'pweight' + s, 'pminutes' + s, 'pintensity' + s,
          'areps' + s, 'aweight' + s, 'aminutes' + s, 'aintensity' + s]);
        assert.equal(row.textContent.includes('High Point'), k >= 5, part + k);
      }
    }
    assert.equal(doc.getElementById('preps25'), null);
  });
});

describe('aerobics report', () => {
  function aeroPage() {
    return reportPage(({ form, el }) => {
      for (const id of ['PlanExerciseTableDiv', 'PlanMinIntenDiv', 'ActualExerciseTableDiv', 'ActualMinIntenDiv'])
        form.appendChild(el('div', { id }));
    });
  }
  const count = (doc, prefix) => {
    let n = 0;
    while (doc.getElementById(prefix + (n + 1))) n++;
    return n;
  };

  const cases = [
    // minutes, exercise row, High row, Point row
    { n: 20, exercise: 10, high: 18, point: 19 },
    { n: 25, exercise: 12, high: 23, point: 24 },
    { n: 5, exercise: 2, high: 3, point: 4 },
    { n: 3, exercise: 1, high: null, point: null },
    { n: 1, exercise: 1, high: null, point: null },
  ];
  for (const c of cases) {
    test(`${c.n} minutes: rows, the exercise row and the high point`, () => {
      const { doc, win } = aeroPage();
      for (const [side, build] of [['p', 'BuildPlanPartOfAeroReport'], ['a', 'BuildActualPartOfAeroReport']]) {
        win[build](String(c.n));
        assert.equal(count(doc, side + 'm'), c.n);
        assert.equal(count(doc, side + 'ir'), c.n);
        assert.equal(doc.getElementById(side + 'm' + c.n).textContent, String(c.n));
        assert.equal(doc.getElementById(side + 'i' + c.n).textContent, '');
        const exercise = doc.getElementById(side + 'exercise');
        assert.ok(exercise, 'exercise cell');
        assert.equal(doc.getElementById(side + 'e' + c.exercise), null, 'the exercise row took the id');
        const cells = exercise.parentNode.parentNode.children.slice(1).map((r) => r.children[0]);
        assert.equal(cells.indexOf(exercise) + 1, c.exercise);
        const texts = cells.map((cell) => cell.textContent);
        const expected = cells.map((_, i) => (i + 1 === c.high ? 'High' : i + 1 === c.point ? 'Point' : ''));
        assert.deepEqual(texts, expected);
      }
      assert.equal(doc.getElementById('petitle').textContent, 'Exercise');
    });
  }

  test('0 minutes shows only the headers; a new size replaces the old tables', () => {
    const { doc, win } = aeroPage();
    win.BuildPlanPartOfAeroReport('20');
    win.BuildPlanPartOfAeroReport('0');
    assert.equal(count(doc, 'pm'), 0);
    assert.equal(count(doc, 'pe'), 0);
    assert.equal(doc.getElementById('pexercise'), null);
    assert.equal(doc.getElementById('PlanMinIntenDiv').children.length, 1);
    assert.ok(doc.getElementById('PlanMinIntenDiv').textContent.startsWith('PLAN'));
    win.BuildActualPartOfAeroReport('7');
    assert.ok(doc.getElementById('ActualMinIntenDiv').textContent.startsWith('Actual'));
    win.BuildActualPartOfAeroReport('4');
    assert.equal(count(doc, 'am'), 4);
    assert.equal(doc.getElementById('am7'), null);
  });
});

describe('meal report', () => {
  test('the twelve titles follow mealsupplement', () => {
    const { doc, win, form, el } = reportPage(({ form, el }) => {
      form.appendChild(el('select', { name: 'mealsupplement' }, [
        el('option', { value: '0' }, 'Regular'), el('option', { value: '1' }, 'Supplement')]));
    });
    for (const side of ['p', 'a']) {
      const body = el('tbody', { id: side + 'body' });
      form.appendChild(body);
      win.write_meal_report_intervals(side, side + 'body');
    }
    const titles = () => ['p', 'a'].flatMap((s) => [1, 2, 3, 4, 5, 6].map((n) => doc.getElementById(s + 't' + n).textContent));
    assert.deepEqual(titles(), ['p', 'a'].flatMap(() => [1, 2, 3, 4, 5, 6].map((n) => 'Meal ' + n)));
    for (const id of ['ptime6', 'ameal6', 'pmeal1']) assert.ok(doc.getElementById(id), id);
    assert.equal(doc.getElementById('pmeal1').getAttribute('rows'), '6');
    assert.equal(doc.getElementById('pmeal1').getAttribute('cols'), '38');
    const kind = doc.getElementsByName('mealsupplement')[0];
    kind.value = '1';
    win.set_meal_report_titles();
    assert.deepEqual(titles(), ['p', 'a'].flatMap(() => [1, 2, 3, 4, 5, 6].map((n) => 'Supplement ' + n)));
    kind.value = '0';
    win.set_meal_report_titles();
    assert.equal(doc.getElementById('at6').textContent, 'Meal 6');
  });
});
