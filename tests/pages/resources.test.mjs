// The start page and the resources the frame refers to.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PAGES } from './fake_dom.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const PREFIX = 'res://Vexlo.exe/';

// Every file under src/pages by its path as stored (resource names are
// upper case; pages refer to them in any case).
function resourceFiles() {
  const files = [];
  const walk = (dir, rel) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(path.join(dir, entry.name), rel + entry.name + '/');
      else files.push(rel + entry.name);
    }
  };
  walk(PAGES, '');
  return files;
}

function decode(text) {
  return text.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/\s+/g, ' ').trim();
}

describe('start page', () => {
  const html = fs.readFileSync(path.join(PAGES, 'START.HTM'), 'utf8');

  // What is shown: everything before the sample of form controls.
  const shown = html.slice(0, html.indexOf('<div class="formSample"'));

  test('has the four sections with their links in order', () => {
    // Sections by their headings, each with its links.
    const sections = {};
    let current = null;
    const re = /<h2>([^<]*)<\/h2>|<a\s+href="([^"]*)"[^>]*>([^<]*)<\/a>/g;
    for (let m; (m = re.exec(shown));) {
      if (m[1] !== undefined) sections[current = decode(m[1])] = [];
      else sections[current].push([decode(m[3]), m[2]]);
    }
    const link = (text, page) => [text, PREFIX + page];
    assert.deepEqual(sections, {
      User: [link('user', 'user_setup.htm')],
      Exercise: [link('exercise database', 'exercise_setup.htm'), link('upper body', 'dailyexec1.htm'),
        link('lower body', 'dailyexec2.htm'), link('daily aerobics', 'dailyaero.htm'),
        link('upper body', 'ulreport.htm'), link('lower body', 'loreport.htm'), link('aerobics', 'areport.htm')],
      Meal: [link('meal database', 'meal_setup.htm'), link('daily meal', 'dailymeal.htm'), link('report', 'mealreport.htm')],
      Measurements: [link('Physical', 'measurements.htm'), link('Vital', 'Optmeasurements.htm'),
        link('Regular', 'measurement_report.htm'), link('Chart', 'chart_report.htm'),
        link('Photo Album report', 'image_report.htm'), link('Sleep', 'Sleep.htm'),
        link('Regular', 'Sleep_Measurement_report.htm'), link('Chart', 'sleep_chart_report.htm')],
    });
  });

  test('has the form "start", the user count and no scripts', () => {
    assert.match(html, /<form[^>]*\bname="start"[^>]*\bid="start"/);
    assert.match(html, /Total Vexlo Users:\s*<span id="userNos"><\/span>/);
    assert.doesNotMatch(html, /<script/i);
    assert.doesNotMatch(html, /\son[a-z]+\s*=/i);
  });

  test('lays out the other pages\' form controls out of sight, out of the tab order and nameless', () => {
    const sample = /<div class="formSample" aria-hidden="true">([\s\S]*?)<\/table>\s*<\/div>\s*<\/body>/.exec(html);
    assert.ok(sample, 'the sample of form controls');
    assert.match(html, /\.formSample \{ position: absolute; left: -10000px; top: 0; visibility: hidden; \}/);
    const controls = [...sample[1].matchAll(/<(input|select|textarea|button)\b([^>]*)>/g)];
    assert.deepEqual([...new Set(controls.map((m) => m[1]))].sort(), ['button', 'input', 'select', 'textarea']);
    assert.doesNotMatch(sample[1], /<a\b/, 'no link');
    for (const [tag, , attributes] of controls) {
      assert.match(attributes, /\btabindex="-1"/, tag);
      // Nothing the program or the bridge looks up by name or id.
      assert.doesNotMatch(attributes, /\b(name|id)=/, tag);
    }
  });
});

describe('frame resources', () => {
  test('every resource the pages and scripts refer to exists', () => {
    const files = resourceFiles();
    const names = new Set(files.map((f) => f.toLowerCase()));
    const texts = files.filter((f) => /\.(htm|js|css)$/i.test(f)).map((f) => fs.readFileSync(path.join(PAGES, f), 'utf8'));
    texts.push(fs.readFileSync(path.join(here, 'FRAME_TEST.HTM'), 'utf8'));
    assert.ok(texts.length >= 7);
    const frameFiles = new Set(['js/', 'css/', 'image/']);
    const referred = new Set();
    for (const text of texts) {
      for (const m of text.matchAll(/res:\/\/Vexlo\.exe\/([A-Za-z_]+\/[A-Za-z0-9_.]+)/g)) referred.add(m[1]);
      for (const m of text.matchAll(/url\("\.\.\/([^"]+)"\)/g)) referred.add(m[1]);
      for (const m of text.matchAll(/'(CSS\/[a-z]+\.css)'/g)) referred.add(m[1]);
    }
    const frame = [...referred].filter((r) => frameFiles.has(r.slice(0, r.indexOf('/') + 1).toLowerCase()));
    assert.ok(frame.length >= 15, frame.join(' '));
    for (const r of frame) assert.ok(names.has(r.toLowerCase()), r);
    for (const img of ['new', 'save', 'first', 'prev', 'next', 'last', 'delete', 'cancel']) {
      assert.ok(referred.has(`IMAGE/${img}.png`), img);
    }
  });

  test('the pictures are PNG files, the home picture a JPEG', () => {
    const dir = path.join(PAGES, 'IMAGE');
    const files = fs.readdirSync(dir);
    assert.ok(files.includes('LHOME.JPG'));
    for (const f of files) {
      const head = fs.readFileSync(path.join(dir, f)).subarray(0, 8);
      if (f.endsWith('.JPG')) assert.deepEqual([...head.subarray(0, 3)], [0xFF, 0xD8, 0xFF], f);
      else assert.deepEqual([...head], [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A], f);
    }
  });
});
