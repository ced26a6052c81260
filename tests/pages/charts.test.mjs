// Bar graphs of the chart pages: the scale step, bar heights and widths, the
// scale marks and their warning, and the two drawing modes on a small page.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page, FakeEvent } from './fake_dom.mjs';

describe('graph arithmetic', () => {
  const w = page(['CHARTS.JS']).win;

  test('scale step: mean over 5, to the nearest multiple of 5, never below 1', () => {
    const cases = [
      // first row, second row, step
      [[22], [23], 5],        // 4.5 rounds up
      [[3], [4], 1],          // 0.7 becomes 0, then 1
      [[60], [], 10],         // 12: remainder 2 goes down
      [[65], [], 15],         // 13: remainder 3 goes up
      [[62.5], [], 10],       // 12.5: a remainder of exactly 2.5 goes down
      [[20, 30, 40], [], 5],  // mean 30 -> 6 -> 5
      [[], [], 1],            // no values
      [[-50], [], 1],         // a negative mean
    ];
    for (const [first, second, step] of cases) {
      assert.equal(w.graph_scale_step(first, second), step, JSON.stringify([first, second]));
    }
  });

  test('bar heights scale |v| by the span between the highest and lowest value', () => {
    const cases = [
      // value, height, top, bottom, pixels
      [10, 300, 10, -5, 200],
      [-5, 300, 10, -5, 100],
      [36.5, 200, 40, 0, 182],
      [0, 200, 40, 0, 0],
      [7, 500, 0, 0, 0],       // every value 0: nothing to scale against
      [-3, 200, 0, -3, 200],   // only negative values
    ];
    for (const [v, height, top, bottom, px] of cases) {
      const got = w.graph_bar_height(v, height, top, bottom);
      assert.ok(Number.isFinite(got), `finite for ${v}`);
      assert.equal(got, px, `${v} of ${height} between ${bottom} and ${top}`);
    }
  });

  test('bounds take 0 into account on both sides', () => {
    assert.deepEqual({ ...w.graph_bounds([[3, 8], [5]]) }, { top: 8, bottom: 0 });
    assert.deepEqual({ ...w.graph_bounds([[-3, -8]]) }, { top: 0, bottom: -8 });
    assert.deepEqual({ ...w.graph_bounds([[]]) }, { top: 0, bottom: 0 });
  });

  test('bar width: W / all values - 1 / first-row values, at least one pixel', () => {
    const cases = [
      [750, 4, 2, 187],
      [200, 3, 3, 66],
      [200, 2, 2, 99],
      [200, 0, 0, 0],
      [200, 400, 200, 1],
    ];
    for (const [width, count, first, px] of cases) assert.equal(w.graph_bar_width(width, count, first), px);
  });

  test('scale marks from 0 up until the highest label reaches the top', () => {
    const scale = w.graph_scale(500, 40, 0, 5);
    assert.equal(scale.spacing, 63);
    assert.deepEqual([...scale.labels], [0, 5, 10, 15, 20, 25, 30, 35, 40]);
    const below = w.graph_scale(500, 20, -20, 5);
    assert.equal(below.spacing, 63);
    assert.deepEqual([...below.labels], [0, 5, 10, 15, 20]);
  });

  test('marks closer than 15 pixels give the warning instead; no span gives no scale', () => {
    assert.equal(w.graph_scale(500, 1000, 0, 5).warning,
                 'Warning! Scale is too small! Please make\nthe scale larger or make the graph taller.');
    assert.equal(w.graph_scale(500, 0, 0, 1), null);
  });

  test('lists: split at every comma, an empty text is no value, junk counts as 0', () => {
    assert.deepEqual([...w.graph_list('')], []);
    assert.deepEqual([...w.graph_list('3/1,3/15')], ['3/1', '3/15']);
    assert.deepEqual([...w.graph_numbers('36.500000,-2.25,x')], [36.5, -2.25, 0]);
  });
});

// A chart page with two series: a two-row series (left, right) and a
// one-row series.
function chartPage() {
  const p = page(['CHARTS.JS'], {
    build: ({ doc, form, el }) => {
      form.appendChild(el('div', { id: 'graphTHIGH' }));
      form.appendChild(el('div', { id: 'graphFAT' }));
      form.appendChild(el('div', { id: 'graphDIV' }));
      form.appendChild(el('div', { id: 'gTip' }));
    },
  });
  p.win.chart_setup([{ id: 'graphTHIGH', caption: 'Thighs' }, { id: 'graphFAT', caption: 'Fats' }]);
  const set = (name, value) => { p.doc.getElementById(name).value = value; };
  return { ...p, set };
}

function fill(set, i, values) {
  for (const [k, v] of Object.entries(values)) set(k + i, v);
}

const bars = (root) => root.descendants().filter((e) => e.classList.contains('gBar'));
const styleText = (root) => root.descendants().map((e) => Object.values(e.style).join(' ')).join(' ');

describe('drawing', () => {
  test('small graphs show bars with the value alone; a click enlarges, a click goes back', () => {
    const { win, doc, set } = chartPage();
    fill(set, 0, { gFirstField: '22.000000,24.000000', gSecondField: '21.000000,23.000000', gDates: '3/1,3/15',
                   gXLabel: 'Date', gYLabel: 'Thigh', gLegends: 'Left Thigh,Right Thigh', gScale: '10' });
    fill(set, 1, { gFirstField: '-2.000000,4.000000', gDates: '3/1,3/15', gLegends: 'Fat', gYLabel: 'Fat' });
    win.BuildGraph();

    const thigh = doc.getElementById('graphTHIGH');
    assert.deepEqual(bars(thigh).map((b) => b.getAttribute('title')), ['22', '21', '24', '23']);
    assert.deepEqual(bars(thigh).map((b) => b.style.height), ['183px', '175px', '200px', '191px']);
    assert.deepEqual(bars(thigh).map((b) => b.style.width), ['49px', '49px', '49px', '49px']);
    assert.match(thigh.textContent, /Thighs/);
    // A negative value hangs below the axis.
    const fat = doc.getElementById('graphFAT');
    const row = (cls) => fat.descendants().find((e) => e.classList.contains(cls));
    assert.deepEqual(bars(row('barsAbove')).map((b) => b.getAttribute('title')), ['4']);
    assert.deepEqual(bars(row('barsBelow')).map((b) => b.getAttribute('title')), ['-2']);
    assert.equal(bars(row('barsBelow'))[0].style.height, '66px');
    assert.equal(doc.getElementById('graphDIV').childNodes.length, 0);

    thigh.click();
    assert.equal(win.graph_mode(), 1);
    assert.equal(thigh.childNodes.length, 0);
    assert.equal(fat.childNodes.length, 0);
    const large = doc.getElementById('graphDIV');
    assert.deepEqual(bars(large).map((b) => b.getAttribute('title')),
                     ['Left Thigh: 22, 3/1', 'Right Thigh: 21, 3/1', 'Left Thigh: 24, 3/15', 'Right Thigh: 23, 3/15']);
    const text = large.textContent;
    for (const part of ['3/1', '3/15', 'Date', 'Thigh', 'Left Thigh', 'Right Thigh']) assert.ok(text.includes(part), part);
    // Means 23 and 22 give the step 5: marks 0 ... 25 reach the top of 24.
    const marks = large.descendants().filter((e) => e.classList.contains('graphMark'));
    assert.deepEqual(marks.map((m) => m.textContent), ['0', '5', '10', '15', '20', '25']);
    assert.deepEqual(marks.map((m) => m.style.bottom), ['0px', '105px', '210px', '315px', '420px', '525px']);
    assert.equal(doc.getElementById('gDateRow').textContent.trim(), '3/1 3/15');
    assert.equal(doc.getElementById('gLegend').textContent.trim(), 'Left Thigh Right Thigh');
    assert.equal(doc.getElementById('gScaleWarning'), null);

    large.dispatchEvent(new FakeEvent('mouseover', { bubbles: true }));
    assert.equal(doc.getElementById('gTip').textContent, 'Click to view graph in small size mode');
    large.dispatchEvent(new FakeEvent('mouseout', { bubbles: true }));
    assert.equal(doc.getElementById('gTip').textContent, '');

    large.click();
    assert.equal(win.graph_mode(), 0);
    assert.equal(large.childNodes.length, 0);
    assert.equal(bars(thigh).length, 4);
    // A redraw (a new user) keeps the mode and wires nothing twice.
    win.BuildGraph();
    thigh.click();
    assert.equal(win.graph_mode(), 1);
    large.click();
    assert.equal(win.graph_mode(), 0);
  });

  test('all values 0 or no values: spacer bars, no scale, no warning, nothing not a number', () => {
    for (const values of ['0.000000,0.000000,0.000000', '']) {
      const { win, doc, set } = chartPage();
      fill(set, 0, { gFirstField: values, gDates: values ? '1/1,1/2,1/3' : '', gLegends: 'Left Thigh,Right Thigh' });
      win.BuildGraph();
      win.show_graph(1);
      const large = doc.getElementById('graphDIV');
      const found = bars(large);
      assert.equal(found.length, values ? 3 : 0);
      for (const b of found) {
        assert.ok(b.classList.contains('gSpacer'));
        assert.equal(b.style.height, '5px');
      }
      assert.equal(large.descendants().filter((e) => e.classList.contains('graphMark')).length, 0);
      assert.equal(doc.getElementById('gScaleWarning'), null);
      assert.doesNotMatch(styleText(large) + large.textContent, /NaN|Infinity/);
    }
  });

  test('a scale too fine for the graph says so in the graph area', () => {
    const { win, doc, set } = chartPage();
    // Mean 2.5 -> step 1 against a top of 1000: marks 1 pixel apart.
    fill(set, 1, { gFirstField: ['1000'].concat(Array(399).fill('1')).join(',') });
    win.BuildGraph();
    win.show_graph(2);
    const warning = doc.getElementById('gScaleWarning');
    assert.ok(warning, 'the warning is shown');
    assert.equal(warning.textContent,
                 'Warning! Scale is too small! Please make\nthe scale larger or make the graph taller.');
    assert.equal(doc.getElementById('graphDIV').descendants().filter((e) => e.classList.contains('graphMark')).length, 0);
  });

  test('inputs of every series are written once per graph', () => {
    const { doc } = chartPage();
    for (const prefix of ['gFirstField', 'gSecondField', 'gDates', 'gScale', 'gXLabel', 'gYLabel', 'gLegends', 'gTitle']) {
      for (const i of [0, 1]) assert.equal(doc.getElementsByName(prefix + i).length, 1, prefix + i);
      assert.equal(doc.getElementsByName(prefix + 2).length, 0);
    }
  });
});
