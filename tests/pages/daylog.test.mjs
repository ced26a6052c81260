// Scripts of the workout logs: the pick lists built from the program's
// JSON, exercises regrouped by body part, total minutes, the aerobics end
// times and the per-minute intensity selectors.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page } from './fake_dom.mjs';

function optionPairs(select) {
  return select.options.map((o) => [o.text, o.value]);
}

function named(doc, name) {
  return doc.getElementsByName(name)[0];
}

function logPage(extra) {
  const p = page(['VALIDATIONS.JS', 'DAYLOG.JS'], {
    build: ({ form, el }) => {
      for (const prefix of ['start', 'end']) {
        const hours = el('select', { name: prefix + '_hours' });
        const minutes = el('select', { name: prefix + '_minutes' });
        for (let h = 1; h <= 12; h++) hours.appendChild(el('option', { value: String(h) }, String(h)));
        for (let m = 0; m < 60; m++) minutes.appendChild(el('option', { value: String(m) }, String(m)));
        const half = el('select', { name: prefix + '_amorpm' }, [
          el('option', { value: 'AM' }, 'AM'), el('option', { value: 'PM' }, 'PM')]);
        form.appendChild(hours);
        form.appendChild(minutes);
        form.appendChild(half);
      }
      form.appendChild(el('div', { id: 'total_min' }));
      if (extra) extra({ form, el });
    },
  });
  p.win.write_hidden_relays();
  p.messages = [];
  p.doc.getElementById('vc_msg').addEventListener('click', (e) => p.messages.push(e.target.value));
  return p;
}

function setTime(doc, prefix, hour, minute, half) {
  named(doc, prefix + '_hours').value = String(hour);
  named(doc, prefix + '_minutes').value = String(minute);
  named(doc, prefix + '_amorpm').value = half;
}

describe('weight logs', () => {
  function weightPage() {
    return logPage(({ form, el }) => {
      for (const name of ['set1to5', 'set6']) form.appendChild(el('select', { name }));
      for (let s = 1; s <= 6; s++) form.appendChild(el('select', { name: 'weight' + s }));
      form.appendChild(el('input', { type: 'hidden', name: 'exercise_options', value: '' }));
      form.appendChild(el('input', { type: 'hidden', name: 'weight_options', value: '' }));
    });
  }

  test('the lists come from the program and are regrouped by body part', () => {
    const { doc, win } = weightPage();
    named(doc, 'exercise_options').value = JSON.stringify([
      ['Bench <b>Press</b>', '2', '0'], ['Fly', '4', '0'], ['Raise & "Lift"', '22', '1'], ['Curl', '46', '4']]);
    named(doc, 'weight_options').value = JSON.stringify([['0.00', '1'], ['2.50', '2']]);
    win.fill_pick_lists();
    assert.deepEqual(optionPairs(named(doc, 'weight6')), [['0.00', '1'], ['2.50', '2']]);
    assert.equal(doc.getElementById('o3').getAttribute('group'), '0');
    win.set_UB_exercise_options();
    win.change_UB_exercise_options('0');
    assert.deepEqual(optionPairs(named(doc, 'set1to5')), [['Bench <b>Press</b>', '2'], ['Fly', '4']]);
    assert.equal(named(doc, 'set1to5').value, '2');
    win.change_UB_exercise_options('1');
    assert.deepEqual(optionPairs(named(doc, 'set6')), [['Raise & "Lift"', '22']]);
    // Once regrouped the ids are gone; regrouping again keeps every list.
    win.set_UB_exercise_options();
    win.change_UB_exercise_options('4');
    assert.deepEqual(optionPairs(named(doc, 'set1to5')), [['Curl', '46']]);
    win.change_UB_exercise_options('2');
    assert.deepEqual(optionPairs(named(doc, 'set6')), []);
  });

  test('a list the page cannot read leaves the selects empty', () => {
    const { doc, win } = weightPage();
    named(doc, 'exercise_options').value = '[broken';
    win.fill_pick_lists();
    assert.deepEqual(optionPairs(named(doc, 'set1to5')), []);
  });

  test('total minutes; an end before the start becomes the start', () => {
    const { doc, win, messages } = logPage();
    const cases = [
      // start, end, minutes
      [[12, 0, 'AM'], [12, 30, 'AM'], 30],
      [[11, 30, 'AM'], [12, 10, 'PM'], 40],
      [[6, 0, 'AM'], [6, 46, 'AM'], 46],
      [[12, 0, 'PM'], [11, 59, 'PM'], 719],
      [[10, 0, 'PM'], [1, 0, 'AM'], -1],
    ];
    for (const [start, end, minutes] of cases) {
      setTime(doc, 'start', ...start);
      setTime(doc, 'end', ...end);
      assert.equal(win.get_tot_minutes_for_aerobics(), minutes, JSON.stringify([start, end]));
    }
    win.weight_time_changed();
    assert.deepEqual(messages, ['End time must be greater than Start time!!!']);
    assert.equal(named(doc, 'end_hours').value, '10');
    assert.equal(named(doc, 'end_amorpm').value, 'PM');
    assert.equal(doc.getElementById('total_min').textContent, '0');
    assert.equal(named(doc, 'save_move').value, '1');
  });
});

describe('aerobics log', () => {
  function aeroPage() {
    const p = logPage(({ form, el }) => {
      form.appendChild(el('input', { type: 'hidden', name: 'isEndHourChanged', value: '0' }));
      for (let m = 1; m <= 60; m++) {
        form.appendChild(el('div', { id: 't' + m }));
        form.appendChild(el('div', { id: 's' + m }));
      }
    });
    // The end lists are the program's: the start hour and the next.
    setTime(p.doc, 'start', 6, 0, 'AM');
    p.win.set_end_time_options('6', '0', 'AM', 60);
    return p;
  }

  test('the end lies within the hour after the start', () => {
    const { doc, win } = aeroPage();
    setTime(doc, 'start', 12, 40, 'AM');
    win.set_end_time_options('12', '40', 'AM', 60);
    assert.deepEqual(optionPairs(named(doc, 'end_hours')), [['12', '12'], ['01', '1']]);
    assert.equal(named(doc, 'end_minutes').options[0].value, '40');
    named(doc, 'end_hours').value = '1';
    named(doc, 'isEndHourChanged').value = '1';
    win.set_end_time_options(0, 0, 0, 0);
    assert.equal(named(doc, 'end_minutes').options.length, 41);
    assert.equal(named(doc, 'isEndHourChanged').value, '0');
  });

  test('one selector per minute, values kept per minute', () => {
    const { doc, win, messages } = aeroPage();
    win.set_intensities(20);
    assert.equal(doc.getElementById('total_min').textContent, '20');
    assert.equal(named(doc, 'i19').value, '10');
    assert.equal(named(doc, 'i21'), undefined);
    named(doc, 'i5').value = '2';
    win.set_intensities(3);
    assert.equal(named(doc, 'i5'), undefined);
    win.set_intensities(30);
    assert.equal(named(doc, 'i5').value, '2');
    assert.equal(named(doc, 'i25').value, '5');
    assert.equal(doc.getElementById('t30').textContent, '30');
    win.set_intensities(61);
    assert.deepEqual(messages, ['Maximum time for aerobics is 60 minutes!!!']);
    assert.equal(doc.getElementById('total_min').textContent, '0');
    assert.equal(named(doc, 'i1'), undefined);
    win.set_intensities(-1);
    assert.equal(messages[1], 'End time must be greater than Start time!!!');
  });
});
