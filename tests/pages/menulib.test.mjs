// The shared menu bar and its drop-down menus.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { page } from './fake_dom.mjs';

const BODY_ONCLICK = (win) => () => {
  win.ClearCurrentMenuOptions();
  win.DisplayMenuOptions(win.ClickedMenuOptionsID(), true);
};

// A page with the menu bar written and the body's click script wired.
function menuPage(isReport = false) {
  const p = page(['VALIDATIONS.JS', 'MENULIB.JS']);
  p.win.write_hidden_relays();
  p.win.write_menu_bar(isReport);
  p.doc.body.addEventListener('click', BODY_ONCLICK(p.win));
  p.shown = () => ['setup_options', 'daily_options', 'reports_options', 'progress_reports_options']
    .filter((id) => p.doc.getElementById(id).style.display === 'block');
  return p;
}

const PREFIX = 'res://Vexlo.exe/';
const MENUS = {
  setup_menu: ['Setup', 'setup_options', [['User', 'user_setup.htm'], ['Exercise Database', 'exercise_setup.htm'],
    ['Meal Database', 'meal_setup.htm'], ['New Cycle', 'newcycle.htm']]],
  daily_menu: ['Daily Work', 'daily_options', [['Upper Body', 'dailyexec1.htm'], ['Aerobics', 'dailyaero.htm'],
    ['Lower Body', 'dailyexec2.htm'], ['Meal', 'dailymeal.htm'], ['Physical Measurements', 'measurements.htm'],
    ['Vital Measurements', 'Optmeasurements.htm'], ['Sleep Management', 'sleep.htm']]],
  reports_menu: ['Daily Reports', 'reports_options', [['Upper Body', 'ulreport.htm'], ['Aerobics', 'areport.htm'],
    ['Lower Body', 'loreport.htm'], ['Meal', 'mealreport.htm'], ['Sleep Reports', 'Sleep_Measurement_report.htm'],
    ['Sleep Graphs', 'sleep_chart_report.htm']]],
  progress_reports_menu: ['Progress Reports', 'progress_reports_options', [['Physical Measurement', 'measurement_report.htm'],
    ['Vital Measurement', 'Vital_Measurement_report.htm'], ['Photo Album', 'image_report.htm'],
    ['Physical Measurement Graphs', 'chart_report.htm'], ['Vital Measurement Graphs', 'vital_chart_report.htm']]],
};

describe('menu functions', () => {
  test('ClickedMenuOptionsID maps the clicked menu title to its menu', () => {
    const p = menuPage();
    const cases = [
      ['setup_menu', 'setup_options'], ['daily_menu', 'daily_options'], ['reports_menu', 'reports_options'],
      ['progress_reports_menu', 'progress_reports_options'], ['utility_menu', null], ['help_menu', null],
      ['setup_options_1', null], ['vc_msg', null],
    ];
    for (const [clicked, menu] of cases) {
      // Asked with the engine's current event, and without one (then the
      // script's own record of the click answers).
      const seen = [];
      const el = p.doc.getElementById(clicked);
      const probe = (e) => {
        if (e.target !== el) return;    // the relay's own click passes by too
        seen.push(p.win.ClickedMenuOptionsID());
        const event = p.win.event;
        p.win.event = undefined;
        seen.push(p.win.ClickedMenuOptionsID());
        p.win.event = event;
      };
      p.doc.body.addEventListener('click', probe);
      el.click();
      p.doc.body.removeEventListener('click', probe);
      assert.deepEqual(seen, [menu, menu], clicked);
    }
  });

  test('clicking a title opens its menu, clicking elsewhere closes it', () => {
    const p = menuPage();
    p.doc.getElementById('daily_menu').click();
    assert.deepEqual(p.shown(), ['daily_options']);
    p.doc.getElementById('reports_menu').click();
    assert.deepEqual(p.shown(), ['reports_options']);
    p.doc.body.click();
    assert.deepEqual(p.shown(), []);
  });

  test('hovering a title closes the open menu and opens its own', () => {
    const p = menuPage();
    const hover = (id) => p.doc.getElementById(id).dispatchEvent(new p.win.Event('mouseover', { bubbles: true }));
    hover('setup_menu');
    assert.deepEqual(p.shown(), ['setup_options']);
    hover('progress_reports_menu');
    assert.deepEqual(p.shown(), ['progress_reports_options']);
  });

  test('DisplayMenuOptions shows and hides a block and tracks the current menu', () => {
    const p = menuPage();
    const block = p.doc.getElementById('setup_options');
    assert.equal(p.win.DisplayMenuOptions('setup_options', true), true);
    assert.equal(block.style.display, 'block');
    assert.equal(block.style.clip, 'rect(auto)');
    p.win.ClearCurrentMenuOptions();
    assert.equal(block.style.display, 'none');
    assert.equal(block.style.clip, 'rect(0 0 100% 100%)');
    assert.equal(p.win.DisplayMenuOptions('setup_options', false), false);

    // Nothing happens for no id or an unknown one; the current menu stays.
    p.win.DisplayMenuOptions('daily_options', true);
    for (const id of [null, undefined, 'no_such_menu']) {
      assert.equal(p.win.DisplayMenuOptions(id, true), undefined);
      assert.deepEqual(p.shown(), ['daily_options']);
    }
    p.win.ClearCurrentMenuOptions();
    assert.deepEqual(p.shown(), []);
    p.win.ClearCurrentMenuOptions();
    assert.deepEqual(p.shown(), []);
  });

  test('change_color sets text and background colour; entries swap them on hover', () => {
    const p = menuPage();
    const entry = p.doc.getElementById('daily_options_2');
    p.win.change_color('daily_options_2', '#123456', '#abcdef');
    assert.equal(entry.style.color, '#123456');
    assert.equal(entry.style.backgroundColor, '#abcdef');
    entry.dispatchEvent(new p.win.Event('mouseover', { bubbles: true }));
    assert.deepEqual([entry.style.color, entry.style.backgroundColor], ['#ffffff', '#336699']);
    entry.dispatchEvent(new p.win.Event('mouseout', { bubbles: true }));
    assert.deepEqual([entry.style.color, entry.style.backgroundColor], ['#336699', '#ffffff']);
  });
});

describe('menu bar', () => {
  test('every menu title has its text and its menu the entries and links in order', () => {
    const p = menuPage();
    for (const [titleId, [text, blockId, entries]] of Object.entries(MENUS)) {
      assert.equal(p.doc.getElementById(titleId).textContent, text);
      const block = p.doc.getElementById(blockId);
      assert.ok(block.classList.contains('clsMenu'), blockId);
      assert.equal(block.style.display, 'none', blockId);
      const links = block.descendants().filter((e) => e.tagName === 'A');
      assert.deepEqual(links.map((a) => [a.textContent, a.getAttribute('href')]),
        entries.map(([t, target]) => [t, PREFIX + target]), blockId);
    }
    assert.equal(p.doc.getElementById('setup_options').style.width, '180px');
    assert.equal(p.doc.getElementById('progress_reports_options').style.width, '215px');
  });

  test('the bar runs left to right: home, four menus, Utility, About, and Print... on reports', () => {
    for (const isReport of [false, true]) {
      const p = menuPage(isReport);
      const cell = p.doc.getElementById('MenuBarTD');
      const home = cell.descendants().find((e) => e.tagName === 'A');
      assert.equal(home.getAttribute('href'), PREFIX + 'start.htm');
      const img = home.descendants()[0];
      assert.deepEqual([img.tagName, img.getAttribute('src'), img.getAttribute('alt')], ['IMG', PREFIX + 'IMAGE/lhome.jpg', 'Home']);
      const titles = cell.descendants().filter((e) => e.classList.contains('menuTitle')).map((e) => e.textContent);
      const expected = ['Setup', 'Daily Work', 'Daily Reports', 'Progress Reports', 'Utility', 'About'];
      assert.deepEqual(titles, isReport ? [...expected, 'Print...'] : expected);
    }
  });

  test('Utility, About and Print... do their actions', () => {
    const p = menuPage(true);
    const clicked = [];
    for (const name of ['ab_dlg', 'utilities_dlg']) {
      p.doc.getElementById(name).addEventListener('click', () => clicked.push(name));
    }
    p.doc.getElementById('utility_menu').click();
    p.doc.getElementById('help_menu').click();
    assert.deepEqual(clicked, ['utilities_dlg', 'ab_dlg']);

    p.win.DisplayMenuOptions('setup_options', true);
    const print = p.doc.getElementById('MenuBarTD').descendants().find((e) => e.textContent === 'Print...' && e.classList.contains('menuTitle'));
    let openWhilePrinting;
    p.win.print = () => { openWhilePrinting = p.shown(); };
    print.click();
    assert.deepEqual(openWhilePrinting, []);
  });

  test('the bar fills an existing MenuBarTD cell once', () => {
    const p = page(['VALIDATIONS.JS', 'MENULIB.JS'], {
      build: ({ form, el }) => form.appendChild(el('table', {}, [el('tr', {}, [el('td', { id: 'MenuBarTD' })])])),
    });
    p.win.write_menu_bar(false);
    p.win.write_menu_bar(false);
    assert.equal(p.doc.getElementsByTagName('td').filter((e) => e.id === 'MenuBarTD').length, 1);
    assert.equal(p.doc.all().filter((e) => e.id === 'setup_menu').length, 1);
    assert.ok(p.doc.getElementById('MenuBarTD').descendants().includes(p.doc.getElementById('setup_menu')));
  });
});
