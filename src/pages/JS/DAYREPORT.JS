// Scripts shared by the day reports (upper body, lower body, aerobics,
// meals): the cell tables written where the page calls them, the aerobics
// minute tables built from a number of minutes the program hands over, and
// the interval titles of the meal report.
//
// Every cell the program writes is an empty element with an id; the program
// fills it. Nothing here reads or writes data of the day.
(function (global) {
  'use strict';

  var doc = global.document;

  function element(name) {
    var named = doc.getElementsByName(name);
    if (named && named.length) return named[0];
    return doc.getElementById(name);
  }

  function make(tag, attributes, text) {
    var el = doc.createElement(tag);
    if (attributes) {
      Object.keys(attributes).forEach(function (key) { el.setAttribute(key, attributes[key]); });
    }
    if (text !== undefined && text !== null) el.textContent = String(text);
    return el;
  }

  // The element a parse-time writer sits in (the script's parent).
  function hereOrNamed(target) {
    if (target) return typeof target === 'string' ? doc.getElementById(target) : target;
    var script = doc.currentScript;
    return script ? script.parentNode : null;
  }

  function wholeMinutes(value) {
    var n = parseInt(value, 10);
    if (isNaN(n) || n < 0) return 0;
    return n > 60 ? 60 : n;
  }

  // ---------------------------------------------------------- workout reports

  var SET_FIELDS = ['reps', 'weight', 'minutes', 'intensity'];

  // The set rows of a workout report, one body part after the other, six
  // sets each: the exercise cell (prefix + 1..6), the set label (sets 5 and
  // 6 are the high point) and the plan ("p") and actual ("a") cells of
  // every set, numbered 1 .. 6 x body parts. Written into the table body the
  // calling script sits in (or the one given).
  function write_workout_report_rows(bodyParts, titles, target) {
    var body = hereOrNamed(target);
    if (!body) return;
    var set = 0;
    for (var b = 0; b < bodyParts.length; b++) {
      for (var k = 1; k <= 6; k++) {
        set++;
        var row = make('tr', { 'class': k >= 5 ? 'highPoint' : (k === 1 ? 'firstSet' : '') });
        if (k === 1) row.appendChild(make('th', { rowspan: '6', 'class': 'bodyPart' }, titles[b]));
        row.appendChild(make('td', { id: bodyParts[b] + k, 'class': 'exercise' }));
        row.appendChild(make('td', { 'class': 'setLabel' }, k >= 5 ? 'High Point' : 'Set ' + k));
        ['p', 'a'].forEach(function (column) {
          SET_FIELDS.forEach(function (field, i) {
            var cls = 'figure' + (i === 0 ? ' columnStart' : '');
            row.appendChild(make('td', { id: column + field + set, 'class': cls }));
          });
        });
        body.appendChild(row);
      }
    }
  }

  // --------------------------------------------------------- aerobics report

  var AEROBICS = {
    plan: { exerciseDiv: 'PlanExerciseTableDiv', minuteDiv: 'PlanMinIntenDiv', letter: 'p', heading: 'PLAN' },
    actual: { exerciseDiv: 'ActualExerciseTableDiv', minuteDiv: 'ActualMinIntenDiv', letter: 'a', heading: 'Actual' },
  };

  function replaceContent(div, table) {
    while (div.firstChild) div.removeChild(div.firstChild);
    div.appendChild(table);
  }

  function buildExerciseTable(part, n) {
    var div = doc.getElementById(part.exerciseDiv);
    if (!div) return;
    var count = wholeMinutes(n);
    var table = make('table', { width: '202', 'class': 'aeroExercise', style: 'table-layout: fixed' });
    var body = make('tbody');
    var head = make('tr', { 'class': 'heading' });
    head.appendChild(make('th', { id: part.letter + 'etitle' }, 'Exercise'));
    body.appendChild(head);
    for (var i = 1; i <= count; i++) {
      var row = make('tr');
      row.appendChild(make('td', { id: part.letter + 'e' + i, align: 'center' }));
      body.appendChild(row);
    }
    table.appendChild(body);
    replaceContent(div, table);
  }

  function buildMinuteTable(part, n) {
    var div = doc.getElementById(part.minuteDiv);
    if (!div) return;
    var count = wholeMinutes(n);
    var table = make('table', { width: '121', 'class': 'aeroMinutes' });
    var body = make('tbody');
    var title = make('tr', { 'class': 'heading' });
    title.appendChild(make('th', { colspan: '2', 'class': 'inverse' }, part.heading));
    body.appendChild(title);
    var head = make('tr', { 'class': 'subHeading' });
    head.appendChild(make('th', null, 'Minute by Minute'));
    var level = make('th');
    level.appendChild(make('span', null, 'Intensity'));
    level.appendChild(make('br'));
    level.appendChild(make('span', null, 'Level'));
    head.appendChild(level);
    body.appendChild(head);
    for (var i = 1; i <= count; i++) {
      var row = make('tr', { id: part.letter + 'ir' + i });
      row.appendChild(make('td', { id: part.letter + 'm' + i, 'class': 'minute' }, i));
      row.appendChild(make('td', { id: part.letter + 'i' + i, 'class': 'level' }));
      body.appendChild(row);
    }
    table.appendChild(body);
    replaceContent(div, table);
  }

  // Both tables of a part; the exercise name goes in the middle row and the
  // two rows before the last read "High" "Point".
  function buildPart(part, n) {
    var count = wholeMinutes(n);
    buildExerciseTable(part, count);
    buildMinuteTable(part, count);
    if (count === 0) return;
    var middle = doc.getElementById(part.letter + 'e' + Math.max(1, Math.floor(count / 2)));
    if (middle) middle.id = part.letter + 'exercise';
    if (count >= 5) {
      [[count - 2, 'High'], [count - 1, 'Point']].forEach(function (mark) {
        var cell = doc.getElementById(part.letter + 'e' + mark[0]);
        if (!cell) return;
        cell.textContent = mark[1];
        cell.className = 'inverse';
      });
    }
  }

  function BuildPlanExerciseTable(n) { buildExerciseTable(AEROBICS.plan, n); }
  function BuildPlanMinIntenTable(n) { buildMinuteTable(AEROBICS.plan, n); }
  function BuildPlanPartOfAeroReport(n) { buildPart(AEROBICS.plan, n); }
  function BuildActualExerciseTable(n) { buildExerciseTable(AEROBICS.actual, n); }
  function BuildActualMinIntenTable(n) { buildMinuteTable(AEROBICS.actual, n); }
  function BuildActualPartOfAeroReport(n) { buildPart(AEROBICS.actual, n); }

  // ------------------------------------------------------------- meal report

  // The six interval rows of one column of the meal report ("p" plan, "a"
  // actual): title, time and the item names.
  function write_meal_report_intervals(column, target) {
    var body = hereOrNamed(target);
    if (!body) return;
    for (var n = 1; n <= 6; n++) {
      var row = make('tr');
      var title = make('th', { 'class': 'intervalTitle' });
      title.appendChild(make('span', { id: column + 't' + n }, 'Meal ' + n));
      title.appendChild(make('br'));
      title.appendChild(make('span', { id: column + 'time' + n, 'class': 'intervalTime' }));
      row.appendChild(title);
      var cell = make('td');
      cell.appendChild(make('textarea', {
        name: column + 'meal' + n, id: column + 'meal' + n, rows: '6', cols: '38', readonly: 'readonly',
      }));
      row.appendChild(cell);
      body.appendChild(row);
    }
  }

  // The interval titles of both columns follow "mealsupplement".
  function set_meal_report_titles() {
    var kind = element('mealsupplement');
    var word = kind && kind.value === '1' ? 'Supplement ' : 'Meal ';
    ['p', 'a'].forEach(function (column) {
      for (var n = 1; n <= 6; n++) {
        var title = doc.getElementById(column + 't' + n);
        if (title) title.textContent = word + n;
      }
    });
  }

  var exported = {
    write_workout_report_rows: write_workout_report_rows,
    BuildPlanExerciseTable: BuildPlanExerciseTable, BuildPlanMinIntenTable: BuildPlanMinIntenTable,
    BuildPlanPartOfAeroReport: BuildPlanPartOfAeroReport,
    BuildActualExerciseTable: BuildActualExerciseTable, BuildActualMinIntenTable: BuildActualMinIntenTable,
    BuildActualPartOfAeroReport: BuildActualPartOfAeroReport,
    write_meal_report_intervals: write_meal_report_intervals, set_meal_report_titles: set_meal_report_titles,
  };
  Object.keys(exported).forEach(function (name) { global[name] = exported[name]; });
})(this);
