// Name checks of the catalogue setup pages before Add and Save.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page } from './fake_dom.mjs';

const LISTED = ['Push-Ups', 'Dumbbell Flyes', "Farmer's Walk"];
const BLANK = 'Please enter exercise name and try again.';
const present = (name) => "Exercise '" + name + "' already present. \nPlease try other exercise to create new one.";

// A setup page with a name field, its list and the hidden relays; messages
// sent through "vc_msg" are recorded.
function cataloguePage() {
  const p = page(['VALIDATIONS.JS', 'CATALOGUE.JS'], {
    build: ({ form, el }) => {
      form.appendChild(el('input', { type: 'text', name: 'pfcombotxt_text', id: 'pfcombotxt_text' }));
      form.appendChild(el('select', { name: 'AllUserCtrl' }, LISTED.map((n, i) => el('option', { value: String(2 * i + 2) }, n))));
    },
  });
  p.win.write_hidden_relays();
  p.win.isNewSetupRecord = false;
  p.name = p.doc.getElementById('pfcombotxt_text');
  p.check = () => p.doc.getElementsByName('error_found')[0].value;
  p.messages = [];
  const box = p.doc.getElementsByName('vc_msg')[0];
  box.addEventListener('click', () => p.messages.push(box.value));
  p.save = (name) => {
    p.name.value = name;
    return p.win.catalogue_before_save(BLANK, present);
  };
  return p;
}

describe('before save', () => {
  const cases = [
    // [what, new item?, name typed, error_found, message, name field after]
    ['a blank name is refused', false, '   ', '1', BLANK, '   '],
    ['an empty name is refused', true, '', '1', BLANK, ''],
    ['a new name held by the list in another case is refused and cleared', true, 'push-ups', '2', present('push-ups'), ''],
    ['a listed name with an apostrophe is compared as typed', true, "FARMER'S WALK", '2', present("FARMER'S WALK"), ''],
    ['a new name not in the list passes', true, 'Push-Up Plus', '0', null, 'Push-Up Plus'],
    ['an existing item may keep a listed name', false, 'push-ups', '0', null, 'push-ups'],
  ];
  for (const [what, isNew, name, check, message, after] of cases) {
    test(what, () => {
      const p = cataloguePage();
      p.win.isNewSetupRecord = isNew;
      const passed = p.save(name);
      assert.equal(passed, check === '0');
      assert.equal(p.check(), check);
      assert.deepEqual(p.messages, message === null ? [] : [message]);
      assert.equal(p.name.value, after);
    });
  }

  test('a save that passes ends the new-item state, a refused one keeps it', () => {
    const p = cataloguePage();
    p.win.catalogue_before_new();
    assert.equal(p.win.isNewSetupRecord, true);
    assert.equal(p.doc.activeElement, p.name);
    p.save('Dumbbell flyes');
    assert.equal(p.win.isNewSetupRecord, true);
    p.save('Cable Flyes');
    assert.equal(p.win.isNewSetupRecord, false);
    // Now an edit of the saved item: its own name is no longer "already present".
    assert.equal(p.save('Dumbbell Flyes'), true);
    assert.equal(p.check(), '0');
  });
});
