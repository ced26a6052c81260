// Shared scripts of every data and report page: change marking, the relays
// to the program (hidden buttons), field checks reported through "vc_msg",
// day and month list writers, printing, and the page frame's style sheets.
//
// Everything a script puts into the page from data goes in as text
// (value, textContent, option text); no markup is built from data.
(function (global) {
  'use strict';

  var doc = global.document;
  var RESOURCE_PREFIX = 'res://Vexlo.exe/';

  // ---------------------------------------------------------------- helpers

  // Folder the page resources come from: the folder above "JS/" of this
  // script while it loads, else the program's resource prefix.
  function resourceBase() {
    var script = doc.currentScript;
    var src = script && script.src ? String(script.src) : '';
    var at = src.toLowerCase().lastIndexOf('/js/');
    return at >= 0 ? src.substring(0, at + 1) : RESOURCE_PREFIX;
  }

  // An element given itself or by name (then by id); null when missing.
  function element(ref) {
    if (ref === null || ref === undefined) return null;
    if (typeof ref !== 'string') return ref;
    var named = doc.getElementsByName(ref);
    if (named && named.length) return named[0];
    return doc.getElementById(ref);
  }

  // The value of an element (given itself or by name), or the text given.
  function valueOf(ref) {
    if (ref === null || ref === undefined) return '';
    if (typeof ref === 'object') return ref.value;
    if (typeof ref === 'string') {
      var el = element(ref);
      if (el) return el.value;
    }
    return ref;
  }

  function setValue(name, value) {
    var el = element(name);
    if (el) el.value = value;
    return el;
  }

  function clickElement(name) {
    var el = element(name);
    if (el) el.click();
    return el;
  }

  function text(value) {
    return value === null || value === undefined ? '' : String(value);
  }

  // Hands a message to the program through "vc_msg", then puts the field
  // back to its default and gives it the focus.
  function report(message, field, defaultValue) {
    var box = element('vc_msg');
    if (box) {
      box.value = message;
      box.click();
    }
    if (field) {
      field.value = text(defaultValue);
      if (typeof field.focus === 'function') field.focus();
    }
    return true;
  }

  function isKilograms() {
    var unit = element('unit2');
    return !!unit && text(unit.value).toLowerCase() === 'kg';
  }

  // A pound limit in the page's weight unit, without float noise.
  function poundLimit(pounds) {
    var limit = parseFloat(pounds);
    if (isKilograms()) limit = Number((limit * 2.20462).toFixed(6));
    return limit;
  }

  // ------------------------------------------------------- page style sheets

  var STYLE_SHEETS = ['CSS/flybuttons.css', 'CSS/frame.css'];

  function write_style_links() {
    var base = resourceBase.cached;
    var head = doc.head || doc.getElementsByTagName('head')[0] || doc.documentElement;
    if (!head) return;
    STYLE_SHEETS.forEach(function (name) {
      var href = base + name;
      var links = doc.getElementsByTagName('link');
      for (var i = 0; i < links.length; i++) {
        if (text(links[i].getAttribute('href')).toLowerCase() === href.toLowerCase()) return;
      }
      var link = doc.createElement('link');
      link.setAttribute('rel', 'stylesheet');
      link.setAttribute('type', 'text/css');
      link.setAttribute('href', href);
      head.appendChild(link);
    });
  }
  resourceBase.cached = resourceBase();

  // --------------------------------------------------- changes and relays

  function changes_made() {
    setValue('save_move', '1');
    return true;
  }

  function reset_change() {
    setValue('save_move', '0');
    return true;
  }

  function display_utility() {
    clickElement('utilities_dlg');
  }

  function display_about() {
    clickElement('ab_dlg');
  }

  // Body onbeforeunload: lets the program ask about unsaved changes.
  function click_before_unload() {
    clickElement('before_unload');
  }

  // Shows a text through the program's message box.
  function show_message(message) {
    var box = element('vc_msg');
    if (!box) return false;
    box.value = text(message);
    box.click();
    return true;
  }

  // ------------------------------------------------------------- printing

  function print_report() {
    var day = element('day');
    var dayText = day ? text(day.value) : '';
    var hidden = [];
    ['MenuBarTD', 'DaySelectBox'].forEach(function (id) {
      var el = doc.getElementById(id);
      if (el) {
        hidden.push([el, el.style.display]);
        el.style.display = 'none';
      }
    });
    var dayDiv = doc.getElementById('DayDiv');
    if (dayDiv) dayDiv.textContent = dayText;

    var restored = false;
    var printing = false;
    function restore() {
      if (restored) return;
      restored = true;
      hidden.forEach(function (entry) { entry[0].style.display = entry[1]; });
      if (dayDiv) dayDiv.textContent = '';
      if (global.removeEventListener) {
        global.removeEventListener('beforeprint', started);
        global.removeEventListener('afterprint', restore);
      }
    }
    function started() { printing = true; }
    if (global.addEventListener) {
      global.addEventListener('beforeprint', started);
      global.addEventListener('afterprint', restore);
    }
    try {
      global.print();
    } finally {
      // An engine that prints after print() returns restores on "afterprint".
      if (!printing || restored) restore();
    }
  }

  // ------------------------------------------------------ character tests

  function getRadioValue(radioName) {
    var radios = doc.getElementsByName(radioName);
    for (var i = 0; i < radios.length; i++) {
      if (radios[i].checked) return radios[i].value;
    }
    return '';
  }

  function isDigit(c) {
    return typeof c === 'string' && c.length === 1 && c >= '0' && c <= '9';
  }

  function isAllDigits(s) {
    s = text(s);
    for (var i = 0; i < s.length; i++) {
      if (!isDigit(s.charAt(i))) return false;
    }
    return true;
  }

  var SPECIAL_CHARS = '~`!@#$%^&*()_-+=|\\{[}];:"\'/?>.<,';

  function isSpecialChar(c) {
    return typeof c === 'string' && c.length === 1 && SPECIAL_CHARS.indexOf(c) >= 0;
  }

  function isAllSpaces(txt) {
    txt = text(txt);
    for (var i = 0; i < txt.length; i++) {
      if (txt.charAt(i) !== ' ') return false;
    }
    return true;
  }

  // ------------------------------------------------------- number texts

  function get_float(strValue, pre) {
    var s = text(strValue);
    var point = s.indexOf('.');
    if (point < 0) return s;
    var digits = parseInt(pre, 10);
    if (!(digits > 0)) return s.substring(0, point);
    return s.substring(0, point + 1 + digits);
  }

  function GetLimString(str) {
    if (parseFloat(str) < 0) return '0';
    return get_float(str, 3);
  }

  // ------------------------------------------------------------ lists

  function clear_all_options(selectField) {
    var select = element(selectField);
    if (!select) return;
    while (select.options.length > 0) select.remove(0);
  }

  function clear_field(field) {
    var el = element(field);
    if (el) el.value = '';
  }

  function appendOption(select, label, value) {
    var option = doc.createElement('option');
    option.text = text(label);
    option.value = text(value);
    select.add(option);
    return option;
  }

  // The select to write options into: the one given, else the select the
  // running script sits in (scripts written inside a select at parse time).
  function optionTarget(target) {
    if (target) return element(target);
    var script = doc.currentScript;
    var parent = script ? script.parentNode : null;
    while (parent && parent.tagName && parent.tagName.toLowerCase() !== 'select') {
      parent = parent.tagName.toLowerCase() === 'optgroup' ? parent.parentNode : null;
    }
    return parent && parent.tagName ? parent : null;
  }

  var DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  var MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun',
                     'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

  function isLeapYear(year) {
    return (year % 400 === 0) || (year % 4 === 0 && year % 100 !== 0);
  }

  function daysInMonth(month, year) {
    if (month === 2 && isLeapYear(year)) return 29;
    return DAYS_IN_MONTH[month - 1] || 31;
  }

  function set_days(month, day, year, isDayClicked) {
    var select = element(day);
    if (!select) return;
    var m = parseInt(valueOf(month), 10);
    var y = parseInt(valueOf(year), 10);
    var previous = select.selectedIndex >= 0 ? parseInt(select.options[select.selectedIndex].value, 10) : NaN;
    var count = daysInMonth(m, y);
    clear_all_options(select);
    for (var d = 1; d <= count; d++) appendOption(select, d, d);
    if (isDayClicked || (previous >= 1 && previous <= count)) {
      for (var i = 0; i < select.options.length; i++) {
        if (parseInt(select.options[i].value, 10) === previous) {
          select.selectedIndex = i;
          break;
        }
      }
    }
  }

  function write_month_options(target) {
    var select = optionTarget(target);
    if (!select) return;
    for (var m = 0; m < 12; m++) appendOption(select, MONTH_NAMES[m], m + 1);
  }

  // Day type of a programme day in the default two-week rhythm:
  // 0 free, 1 upper body, 2 aerobics, 3 lower body.
  var RHYTHM = [[0, 0], [1, 3], [2, 2], [3, 1], [2, 2], [1, 3], [2, 2]];

  function default_day_type(day) {
    var week = Math.floor(day / 7) % 2;
    return RHYTHM[day % 7][week];
  }

  function writeDays(target, type) {
    var select = optionTarget(target);
    if (!select) return;
    for (var d = 1; d <= 84; d++) {
      if (type === null || default_day_type(d) === type) appendOption(select, d, d);
    }
  }

  function write_dailymeal_day_options(target) { writeDays(target, null); }
  function write_UB_day_options(target) { writeDays(target, 1); }
  function write_LB_day_options(target) { writeDays(target, 3); }
  function write_aero_day_options(target) { writeDays(target, 2); }

  // ------------------------------------------------------- field checks

  function day_test() {
    var field = element('day');
    if (!field) return false;
    var value = text(field.value);
    if (!isAllDigits(value)) return report('\nEnter day between 1 to 84.', field, '1');
    var day = parseInt(value, 10);
    if (value === '' || day < 1 || day > 84) return report('\nEnter day from 1 to 84.', field, '1');
    return false;
  }

  function error_if_non_numeric(fieldRef, defaultValue) {
    var field = element(fieldRef);
    if (!field) return false;
    var value = text(field.value);
    if (!isAllDigits(value)) return report('\nThis field must have numeric value.', field, defaultValue);
    if (value === '') field.value = text(defaultValue);
    return false;
  }

  // Empty restores the default; a value beyond the limit (below it when
  // `below`) is reported with the message.
  function checkLimit(fieldRef, checkWith, defaultValue, below, message) {
    var field = element(fieldRef);
    if (!field) return false;
    var value = text(field.value);
    if (value === '') {
      field.value = text(defaultValue);
      return false;
    }
    var number = parseFloat(value), limit = parseFloat(checkWith);
    if (below ? number < limit : number > limit) return report(message, field, defaultValue);
    return false;
  }

  function error_if_less_than(fieldRef, checkWith, defaultValue) {
    return checkLimit(fieldRef, checkWith, defaultValue, true, 'It must be greater than ' + checkWith + '.');
  }

  function error_if_greater_than(fieldRef, checkWith, defaultValue) {
    return checkLimit(fieldRef, checkWith, defaultValue, false, 'It must be upto ' + checkWith + '.');
  }

  function error_if_weight_greater_than(fieldRef, val1, val2, defaultValue) {
    return error_if_greater_than(fieldRef, isKilograms() ? val2 : val1, defaultValue);
  }

  function error_if_weight_greater_than1(fieldRef, lbsval, defaultValue) {
    return error_if_greater_than(fieldRef, poundLimit(lbsval), defaultValue);
  }

  function error_if_weight_less_than1(fieldRef, lbsval, defaultValue) {
    return error_if_less_than(fieldRef, poundLimit(lbsval), defaultValue);
  }

  // A number as a field may hold it: plain decimal notation with at most one
  // point and nothing before or after it but blanks ("12.5"; never "1e308",
  // "12.5.3" or "3abc"), so that the number shown is the number stored.
  var PLAIN_NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)$/;

  function checkFloat(fieldRef, defaultValue, allowNegative, message) {
    var field = element(fieldRef);
    if (!field) return false;
    var value = text(field.value).replace(/^\s+|\s+$/g, '');
    if (value === '') {
      field.value = text(defaultValue);
      return false;
    }
    var number = PLAIN_NUMBER.test(value) ? parseFloat(value) : NaN;
    if (!isFinite(number) || (!allowNegative && number < 0)) return report(message, field, defaultValue);
    // The number in its shortest form ("5.50" is 5.5), unless that form
    // would need an exponent: then the digits as typed.
    var shown = String(number);
    field.value = /e/i.test(shown) ? value : shown;
    return false;
  }

  function error_if_non_float(fieldRef, defaultValue) {
    return checkFloat(fieldRef, defaultValue, false, '\nOnly positive numerical values allowed');
  }

  function error_if_non_float_ignore_neg(fieldRef, defaultValue) {
    return checkFloat(fieldRef, defaultValue, true, '\nOnly numerical values allowed');
  }

  // ------------------------------------------------- hidden relay elements

  var RELAY_BUTTONS = ['before_unload', 'vc_msg', 'ab_dlg', 'utilities_dlg', 'bk_changed'];
  var RELAY_INPUTS = ['save_move', 'error_found'];

  // Where generated frame elements go: before the running script, else at
  // the end of the given fallback container.
  function insertHere(node, fallback) {
    var script = doc.currentScript;
    if (script && script.parentNode) script.parentNode.insertBefore(node, script);
    else if (fallback) fallback.appendChild(node);
  }

  // Writes the hidden buttons and inputs through which a record page talks
  // to the program; call it once inside the page's form.
  function write_hidden_relays() {
    var form = (doc.forms && doc.forms[0]) || doc.body;
    var holder = doc.createElement('div');
    holder.className = 'hiddenRelays';
    holder.style.display = 'none';
    RELAY_BUTTONS.forEach(function (name) {
      if (element(name)) return;
      var button = doc.createElement('input');
      button.setAttribute('type', 'button');
      button.setAttribute('name', name);
      button.setAttribute('id', name);
      button.setAttribute('tabindex', '-1');
      holder.appendChild(button);
    });
    RELAY_INPUTS.forEach(function (name) {
      if (element(name)) return;
      var input = doc.createElement('input');
      input.setAttribute('type', 'hidden');
      input.setAttribute('name', name);
      input.setAttribute('id', name);
      input.setAttribute('value', '0');
      holder.appendChild(input);
    });
    insertHere(holder, form);
    return holder;
  }

  // --------------------------------------------------- image button faces

  var FLY_CLASSES = ['mouseBeOffMe', 'mouseBeOnMe', 'mouseBeDown', 'mouseBeUp'];
  var FLY_EVENTS = { mouseover: 'mouseBeOnMe', mousedown: 'mouseBeDown',
                     mouseup: 'mouseBeUp', mouseout: 'mouseBeOffMe' };

  function isFlyButton(el) {
    if (!el || !el.classList) return false;
    for (var i = 0; i < FLY_CLASSES.length; i++) {
      if (el.classList.contains(FLY_CLASSES[i])) return true;
    }
    return false;
  }

  // Swaps the face of an image button to the class of a mouse event.
  function fly_button(el, eventType) {
    var face = FLY_EVENTS[eventType];
    if (!face || !isFlyButton(el)) return;
    FLY_CLASSES.forEach(function (c) { el.classList.remove(c); });
    el.classList.add(face);
  }

  if (doc && doc.addEventListener) {
    Object.keys(FLY_EVENTS).forEach(function (type) {
      doc.addEventListener(type, function (event) { fly_button(event.target, type); }, true);
    });
  }

  // ---------------------------------------------------------------- exports

  var exported = {
    changes_made: changes_made, reset_change: reset_change,
    display_utility: display_utility, display_about: display_about,
    click_before_unload: click_before_unload, show_message: show_message,
    print_report: print_report, getRadioValue: getRadioValue,
    isDigit: isDigit, isAllDigits: isAllDigits, isSpecialChar: isSpecialChar,
    isAllSpaces: isAllSpaces, get_float: get_float, GetLimString: GetLimString,
    clear_all_options: clear_all_options, clear_field: clear_field,
    set_days: set_days, write_month_options: write_month_options,
    default_day_type: default_day_type,
    write_dailymeal_day_options: write_dailymeal_day_options,
    write_UB_day_options: write_UB_day_options, write_LB_day_options: write_LB_day_options,
    write_aero_day_options: write_aero_day_options, day_test: day_test,
    error_if_non_numeric: error_if_non_numeric, error_if_less_than: error_if_less_than,
    error_if_greater_than: error_if_greater_than,
    error_if_weight_greater_than: error_if_weight_greater_than,
    error_if_weight_greater_than1: error_if_weight_greater_than1,
    error_if_weight_less_than1: error_if_weight_less_than1,
    error_if_non_float: error_if_non_float,
    error_if_non_float_ignore_neg: error_if_non_float_ignore_neg,
    write_hidden_relays: write_hidden_relays, write_style_links: write_style_links,
    fly_button: fly_button,
  };
  Object.keys(exported).forEach(function (name) { global[name] = exported[name]; });

  write_style_links();
})(this);
