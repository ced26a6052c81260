// Scripts shared by the workout day logs (upper body, lower body, aerobics):
// the exercise lists regrouped by body part, the set-field checks, the
// total minutes between start and end, and the aerobics page's end-time
// lists and per-minute intensity selectors.
//
// Needs VALIDATIONS.JS (changes_made, show_message and the field checks).
(function (global) {
  'use strict';

  var doc = global.document;

  function element(name) {
    var named = doc.getElementsByName(name);
    if (named && named.length) return named[0];
    return doc.getElementById(name);
  }

  function valueOf(name) {
    var el = element(name);
    return el ? el.value : '';
  }

  function twoDigits(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function addOption(select, text, value) {
    var option = doc.createElement('option');
    option.text = String(text);
    option.value = String(value);
    select.add(option);
    return option;
  }

  function clearOptions(select) {
    while (select.options.length > 0) select.remove(0);
  }

  function selectValue(select, value) {
    for (var i = 0; i < select.options.length; i++) {
      if (select.options[i].value === String(value)) {
        select.selectedIndex = i;
        return true;
      }
    }
    return false;
  }

  // Option writers for the time lists, called inside the select at parse
  // time: two-digit texts, plain decimal values.
  function write_number_options(first, last) {
    var script = doc.currentScript;
    var select = script ? script.parentNode : null;
    if (!select || !select.tagName || select.tagName.toLowerCase() !== 'select') return;
    for (var n = first; n <= last; n++) addOption(select, twoDigits(n), n);
  }

  // ------------------------------------------------- exercises by body part

  // The program fills "set1to5" and "set6" with every exercise of the log,
  // each option carrying its body part in "group"; the "set1to5" options
  // carry the odd ids o1, o3, o5, ... The page keeps one list per body part
  // and shows the list of the body part chosen.
  var exerciseLists = [];
  var remembered = { set1to5: '', set6: '' };

  function set_exercise_options(groups) {
    var first = element('set1to5');
    var sixth = element('set6');
    if (first) remembered.set1to5 = first.value;
    if (sixth) remembered.set6 = sixth.value;
    // Walk the program's options only while they are there: once regrouped,
    // the lists hold one body part and the ids are gone.
    if (!doc.getElementById('o1')) return;
    exerciseLists = [];
    for (var g = 0; g < groups; g++) exerciseLists.push([]);
    for (var n = 1; ; n += 2) {
      var option = doc.getElementById('o' + n);
      if (!option) break;
      var group = parseInt(option.getAttribute('group'), 10);
      if (group >= 0 && group < groups) exerciseLists[group].push([option.text, option.value]);
    }
  }

  function change_exercise_options(group) {
    var list = exerciseLists[parseInt(group, 10)] || [];
    ['set1to5', 'set6'].forEach(function (name) {
      var select = element(name);
      if (!select) return;
      clearOptions(select);
      list.forEach(function (entry) { addOption(select, entry[0], entry[1]); });
      if (!selectValue(select, remembered[name]) && select.options.length) select.selectedIndex = 0;
    });
  }

  // The program hands the lists over as JSON in hidden inputs and clicks
  // "fill_lists": exercises [text, value, group] into "set1to5" (ids o1, o3,
  // ...) and "set6" (o2, o4, ...), weights [text, value] into weight1-6.
  function parseList(name) {
    try {
      var list = JSON.parse(valueOf(name) || '[]');
      return Array.isArray(list) ? list : [];
    } catch (e) {
      return [];
    }
  }

  function fill_pick_lists() {
    var exercises = parseList('exercise_options');
    var first = element('set1to5'), sixth = element('set6');
    if (first && sixth) {
      clearOptions(first);
      clearOptions(sixth);
      var counter = 1;
      exercises.forEach(function (entry) {
        [first, sixth].forEach(function (select) {
          var option = addOption(select, entry[0], entry[1]);
          option.setAttribute('group', String(entry[2]));
          option.id = 'o' + counter++;
        });
      });
    }
    var weights = parseList('weight_options');
    for (var s = 1; s <= 6; s++) {
      var select = element('weight' + s);
      if (!select) continue;
      clearOptions(select);
      weights.forEach(function (entry) { addOption(select, entry[0], entry[1]); });
    }
  }

  function set_UB_exercise_options() { set_exercise_options(5); }
  function change_UB_exercise_options(group) { change_exercise_options(group); }
  function set_LB_exercise_options() { set_exercise_options(4); }
  function change_LB_exercise_options(group) { change_exercise_options(group); }

  // Body part chosen: the lists of that body part, with nothing remembered
  // (the program selects the body part's own exercises).
  function body_part_changed(select) {
    remembered.set1to5 = '';
    remembered.set6 = '';
    change_exercise_options(select.value);
  }

  // ------------------------------------------------------- set fields

  // Checks a set field when it is left: a number, not below 0 (repetitions
  // and intensity), not over the limit; each fault puts the field's own
  // reset value back.
  function check_set_field(field, limit, nonDigitReset, overReset, notNegative) {
    changes_made();
    if (global.error_if_non_numeric(field, nonDigitReset)) return true;
    if (notNegative && global.error_if_less_than(field, 0, overReset)) return true;
    return global.error_if_greater_than(field, limit, overReset);
  }

  // ---------------------------------------------------------- times

  function minutesOf(prefix) {
    var hour = parseInt(valueOf(prefix + '_hours'), 10);
    var minute = parseInt(valueOf(prefix + '_minutes'), 10);
    var half = String(valueOf(prefix + '_amorpm')).toUpperCase();
    if (isNaN(hour) || isNaN(minute)) return NaN;
    if (half === 'AM' && hour === 12) hour = 0;
    else if (half === 'PM' && hour !== 12) hour += 12;
    return hour * 60 + minute;
  }

  // Minutes from start to end on the same day; -1 when the end is earlier.
  function get_tot_minutes_for_aerobics() {
    var total = minutesOf('end') - minutesOf('start');
    if (isNaN(total)) return 0;
    return total < 0 ? -1 : total;
  }

  function write_total(minutes) {
    var box = doc.getElementById('total_min');
    if (!box) return;
    while (box.firstChild) box.removeChild(box.firstChild);
    var font = doc.createElement('font');
    font.setAttribute('face', 'Verdana');
    font.setAttribute('size', '2');
    font.setAttribute('color', '#FFFFFF');
    font.textContent = String(minutes);
    box.appendChild(font);
  }

  // The end time becomes the start time.
  function RestoreDailyExTotalTiming() {
    ['hours', 'minutes', 'amorpm'].forEach(function (part) {
      var end = element('end_' + part);
      if (end) selectValue(end, valueOf('start_' + part));
    });
  }

  function set_total_min_div(minutes) {
    if (minutes === -1) {
      show_message('End time must be greater than Start time!!!');
      RestoreDailyExTotalTiming();
      minutes = 0;
    }
    write_total(minutes);
  }

  // Time lists of the weight logs changed.
  function weight_time_changed() {
    changes_made();
    set_total_min_div(get_tot_minutes_for_aerobics());
  }

  // ------------------------------------------------------ aerobics times

  var MAX_MINUTES = 60;
  var DEFAULT_INTENSITY = [5, 5, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9, 10, 5];
  var minuteValues = {};

  function default_intensity(minute) {
    return minute >= 1 && minute <= DEFAULT_INTENSITY.length ? DEFAULT_INTENSITY[minute - 1] : 5;
  }

  function fillMinutes(select, from, to) {
    clearOptions(select);
    for (var m = from; m <= to; m++) addOption(select, twoDigits(m), m);
  }

  // The end may lie at most within the hour after the start: "end_hours"
  // holds the start hour and the next one, "end_minutes" the minutes of the
  // end hour chosen (from the start minute in the start hour, up to it in
  // the next). With "isEndHourChanged" at 1 only the minutes are rebuilt.
  function set_end_time_options(hour, minute, half, span) {
    var hours = element('end_hours');
    var minutes = element('end_minutes');
    var flag = element('isEndHourChanged');
    if (!hours || !minutes) return;
    var startMinute = parseInt(valueOf('start_minutes'), 10) || 0;
    if (flag && flag.value === '1') {
      if (hours.selectedIndex <= 0) fillMinutes(minutes, startMinute, 59);
      else fillMinutes(minutes, 0, startMinute);
      flag.value = '0';
      return;
    }
    var h = parseInt(hour, 10) || 12;
    var m = parseInt(minute, 10) || 0;
    var next = h === 12 ? 1 : h + 1;
    clearOptions(hours);
    addOption(hours, twoDigits(h), h);
    addOption(hours, twoDigits(next), next);
    fillMinutes(minutes, m, 59);
  }

  function end_options_from_start() {
    set_end_time_options(valueOf('start_hours'), valueOf('start_minutes'), valueOf('start_amorpm'), MAX_MINUTES);
  }

  function cell(prefix, minute) {
    return doc.getElementById(prefix + minute);
  }

  // One intensity selector (0-10) per minute of the workout. Values are
  // kept per minute for the life of the page, so shortening and lengthening
  // the workout brings them back.
  function set_intensities(total) {
    for (var i = 1; i <= MAX_MINUTES; i++) {
      var existing = element('i' + i);
      if (existing) minuteValues[i] = existing.value;
      else if (minuteValues[i] === undefined) minuteValues[i] = String(default_intensity(i));
      var t = cell('t', i), s = cell('s', i);
      if (t) t.textContent = '';
      if (s) while (s.firstChild) s.removeChild(s.firstChild);
    }
    total = parseInt(total, 10);
    if (isNaN(total)) total = 0;
    var error = false;
    if (total > MAX_MINUTES) {
      show_message('Maximum time for aerobics is 60 minutes!!!');
      error = true;
    } else if (total === -1) {
      show_message('End time must be greater than Start time!!!');
      error = true;
    }
    if (error) {
      var flag = element('isEndHourChanged');
      if (flag) flag.value = '0';
      end_options_from_start();
      var half = element('end_amorpm');
      if (half) selectValue(half, valueOf('start_amorpm'));
      total = 0;
    }
    write_total(total);
    if (error) return;
    for (var minute = 1; minute <= total; minute++) {
      var label = cell('t', minute), place = cell('s', minute);
      if (!label || !place) continue;
      label.textContent = String(minute);
      var select = doc.createElement('select');
      select.setAttribute('name', 'i' + minute);
      select.setAttribute('id', 'i' + minute);
      select.className = 'intensity';
      for (var v = 0; v <= 10; v++) addOption(select, v, v);
      selectValue(select, minuteValues[minute]);
      select.addEventListener('change', (function (n) {
        return function () { changes_made(); SaveIntensity(n); };
      })(minute));
      place.appendChild(select);
    }
  }

  function SaveIntensity() {}

  // The program's stored intensities, "7,7,8" (an empty item keeps the
  // page's value), chosen in the minute selectors.
  function show_stored_intensities() {
    var items = String(valueOf('stored_intensities')).split(',');
    for (var i = 0; i < items.length; i++) {
      var select = element('i' + (i + 1));
      if (select && items[i] !== '') selectValue(select, items[i]);
    }
  }

  function when_start_min_changes() {
    var total = get_tot_minutes_for_aerobics();
    if (total < 0 || total > MAX_MINUTES) {
      end_options_from_start();
      set_intensities(0);
    } else {
      set_intensities(total);
    }
  }

  function start_hour_changed() {
    changes_made();
    end_options_from_start();
    set_intensities(get_tot_minutes_for_aerobics());
  }

  function start_half_changed() {
    changes_made();
    end_options_from_start();
  }

  function end_hour_changed() {
    changes_made();
    var flag = element('isEndHourChanged');
    if (flag) flag.value = '1';
    set_end_time_options(0, 0, 0, 0);
    set_intensities(get_tot_minutes_for_aerobics());
  }

  function end_minute_changed() {
    changes_made();
    set_intensities(get_tot_minutes_for_aerobics());
  }

  // Body onload of the aerobics page: the end lists follow the start time
  // and keep the end time shown.
  function aerobics_onload() {
    var hours = element('end_hours'), minutes = element('end_minutes'), half = element('end_amorpm');
    if (!hours || !minutes) return;
    var keptHour = hours.value, keptMinute = minutes.value, keptHalf = half ? half.value : '';
    end_options_from_start();
    selectValue(hours, keptHour);
    selectValue(minutes, keptMinute);
    if (half) selectValue(half, keptHalf);
    var flag = element('isEndHourChanged');
    if (flag) flag.value = '1';
    set_end_time_options(0, 0, 0, 0);
    selectValue(minutes, keptMinute);
  }

  // The Save buttons' own scripts: the program checks and saves.
  function before_saving_dailyexec1() {}
  function before_saving_dailyexec2() {}
  function before_saving_dailyaero() {}

  var exported = {
    write_number_options: write_number_options, fill_pick_lists: fill_pick_lists,
    show_stored_intensities: show_stored_intensities,
    set_UB_exercise_options: set_UB_exercise_options, change_UB_exercise_options: change_UB_exercise_options,
    set_LB_exercise_options: set_LB_exercise_options, change_LB_exercise_options: change_LB_exercise_options,
    body_part_changed: body_part_changed, check_set_field: check_set_field,
    get_tot_minutes_for_aerobics: get_tot_minutes_for_aerobics, set_total_min_div: set_total_min_div,
    RestoreDailyExTotalTiming: RestoreDailyExTotalTiming, weight_time_changed: weight_time_changed,
    set_end_time_options: set_end_time_options, set_intensities: set_intensities,
    SaveIntensity: SaveIntensity, when_start_min_changes: when_start_min_changes,
    start_hour_changed: start_hour_changed, start_half_changed: start_half_changed,
    end_hour_changed: end_hour_changed, end_minute_changed: end_minute_changed,
    aerobics_onload: aerobics_onload, default_intensity: default_intensity,
    before_saving_dailyexec1: before_saving_dailyexec1, before_saving_dailyexec2: before_saving_dailyexec2,
    before_saving_dailyaero: before_saving_dailyaero,
  };
  Object.keys(exported).forEach(function (name) { global[name] = exported[name]; });
})(this);
