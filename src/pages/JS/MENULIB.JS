// The menu bar shared by every data and report page, and its drop-down menus.
//
// A page writes the bar with one call where it should appear:
//   <script>write_menu_bar(false)</script>     (record pages)
//   <script>write_menu_bar(true)</script>      (report pages: adds "Print...")
// and its body carries
//   onclick="ClearCurrentMenuOptions(); DisplayMenuOptions(ClickedMenuOptionsID(), true)"
(function (global) {
  'use strict';

  var doc = global.document;
  var PREFIX = 'res://Vexlo.exe/';
  var MENU_COLOUR = '#336699';
  var HIGHLIGHT_TEXT = '#ffffff';

  var current = null;       // the menu block shown, if any
  var lastClicked = null;   // element of the click being handled

  // Remember the element of every click before the page's own handlers run,
  // so the body's onclick can ask which menu title was clicked.
  if (doc && doc.addEventListener) {
    doc.addEventListener('click', function (event) { lastClicked = event.target; }, true);
  }

  var MENU_OF_TITLE = {
    setup_menu: 'setup_options',
    daily_menu: 'daily_options',
    reports_menu: 'reports_options',
    progress_reports_menu: 'progress_reports_options',
  };

  function DisplayMenuOptions(menuOptionsDivID, isDisplay) {
    if (menuOptionsDivID === null || menuOptionsDivID === undefined) return undefined;
    var block = doc.getElementById(menuOptionsDivID);
    if (!block) return undefined;
    if (isDisplay) {
      block.style.clip = 'rect(auto)';
      block.style.display = 'block';
      current = block;
    } else {
      block.style.clip = 'rect(0 0 100% 100%)';
      block.style.display = 'none';
      current = null;
    }
    return isDisplay;
  }

  function ClearCurrentMenuOptions() {
    if (current) DisplayMenuOptions(current.id, false);
  }

  function clickedElement() {
    var event = global.event;
    if (event && event.type === 'click') {
      var target = event.target || event.srcElement;
      if (target) return target.nodeType === 3 ? target.parentNode : target;
    }
    return lastClicked;
  }

  function ClickedMenuOptionsID() {
    var el = clickedElement();
    var id = el && el.id ? String(el.id) : '';
    return Object.prototype.hasOwnProperty.call(MENU_OF_TITLE, id) ? MENU_OF_TITLE[id] : null;
  }

  function change_color(i, fore_color, back_color) {
    var el = typeof i === 'string' ? doc.getElementById(i) : i;
    if (!el) return;
    el.style.backgroundColor = back_color;
    el.style.color = fore_color;
  }

  // ------------------------------------------------------------ menu bar

  var MENUS = [
    { title: 'Setup', id: 'setup_menu', block: 'setup_options', width: 180, entries: [
      ['User', 'user_setup.htm'],
      ['Exercise Database', 'exercise_setup.htm'],
      ['Meal Database', 'meal_setup.htm'],
      ['New Cycle', 'newcycle.htm'],
    ] },
    { title: 'Daily Work', id: 'daily_menu', block: 'daily_options', width: 180, entries: [
      ['Upper Body', 'dailyexec1.htm'],
      ['Aerobics', 'dailyaero.htm'],
      ['Lower Body', 'dailyexec2.htm'],
      ['Meal', 'dailymeal.htm'],
      ['Physical Measurements', 'measurements.htm'],
      ['Vital Measurements', 'Optmeasurements.htm'],
      ['Sleep Management', 'sleep.htm'],
    ] },
    { title: 'Daily Reports', id: 'reports_menu', block: 'reports_options', width: 180, entries: [
      ['Upper Body', 'ulreport.htm'],
      ['Aerobics', 'areport.htm'],
      ['Lower Body', 'loreport.htm'],
      ['Meal', 'mealreport.htm'],
      ['Sleep Reports', 'Sleep_Measurement_report.htm'],
      ['Sleep Graphs', 'sleep_chart_report.htm'],
    ] },
    { title: 'Progress Reports', id: 'progress_reports_menu', block: 'progress_reports_options', width: 215, entries: [
      ['Physical Measurement', 'measurement_report.htm'],
      ['Vital Measurement', 'Vital_Measurement_report.htm'],
      ['Photo Album', 'image_report.htm'],
      ['Physical Measurement Graphs', 'chart_report.htm'],
      ['Vital Measurement Graphs', 'vital_chart_report.htm'],
    ] },
  ];

  function make(tag, attributes, textContent) {
    var el = doc.createElement(tag);
    Object.keys(attributes || {}).forEach(function (name) { el.setAttribute(name, attributes[name]); });
    if (textContent !== undefined) el.textContent = textContent;
    return el;
  }

  function openOnHover(title, blockId) {
    title.addEventListener('mouseover', function () {
      ClearCurrentMenuOptions();
      DisplayMenuOptions(blockId, true);
    });
  }

  function menuBlock(menu) {
    var block = make('div', { id: menu.block, 'class': 'clsMenu' });
    // The essentials stay inline so the menu works whatever style is loaded.
    block.style.position = 'absolute';
    block.style.display = 'none';
    block.style.zIndex = '1';
    block.style.width = menu.width + 'px';
    var table = make('table', { 'class': 'clsMenuTable', cellspacing: '0', cellpadding: '0' });
    table.style.width = '100%';
    var body = make('tbody');
    menu.entries.forEach(function (entry, index) {
      var cellId = menu.block + '_' + (index + 1);
      var row = make('tr');
      var cell = make('td', { id: cellId, 'class': 'clsMenuEntry' });
      cell.style.color = MENU_COLOUR;
      cell.addEventListener('mouseover', function () { change_color(cellId, HIGHLIGHT_TEXT, MENU_COLOUR); });
      cell.addEventListener('mouseout', function () { change_color(cellId, MENU_COLOUR, HIGHLIGHT_TEXT); });
      cell.appendChild(make('a', { href: PREFIX + entry[1] }, entry[0]));
      row.appendChild(cell);
      body.appendChild(row);
    });
    table.appendChild(body);
    block.appendChild(table);
    return block;
  }

  function actionTitle(text, id, action) {
    var attributes = { 'class': 'menuTitle menuAction', role: 'button', tabindex: '0' };
    if (id) attributes.id = id;
    var title = make('span', attributes, text);
    title.addEventListener('click', function () { action(); });
    title.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' || event.key === ' ') {
        if (event.preventDefault) event.preventDefault();
        action();
      }
    });
    return title;
  }

  function buildMenuBar(isReport) {
    var bar = make('div', { 'class': 'menuBar' });

    var home = make('a', { href: PREFIX + 'start.htm', 'class': 'menuHome' });
    home.appendChild(make('img', { src: PREFIX + 'IMAGE/lhome.jpg', alt: 'Home', title: 'Home', border: '0' }));
    bar.appendChild(home);

    MENUS.forEach(function (menu) {
      var item = make('span', { 'class': 'menuItem' });
      var title = make('span', { id: menu.id, 'class': 'menuTitle' }, menu.title);
      openOnHover(title, menu.block);
      item.appendChild(title);
      item.appendChild(menuBlock(menu));
      bar.appendChild(item);
    });

    bar.appendChild(actionTitle('Utility', 'utility_menu', function () { global.display_utility(); }));
    bar.appendChild(actionTitle('About', 'help_menu', function () { global.display_about(); }));
    if (isReport) {
      bar.appendChild(actionTitle('Print...', 'print_menu', function () {
        ClearCurrentMenuOptions();
        global.print_report();
      }));
    }
    return bar;
  }

  // Writes the menu bar into the cell "MenuBarTD"; the cell is made (in a
  // table of its own, just before the calling script) when the page has none.
  function write_menu_bar(isReport) {
    var cell = doc.getElementById('MenuBarTD');
    if (!cell) {
      var table = make('table', { id: 'MenuBarTable', 'class': 'menuBarTable', cellspacing: '0', cellpadding: '0' });
      var body = make('tbody');
      var row = make('tr');
      cell = make('td', { id: 'MenuBarTD', 'class': 'menuBarCell' });
      row.appendChild(cell);
      body.appendChild(row);
      table.appendChild(body);
      var script = doc.currentScript;
      if (script && script.parentNode) script.parentNode.insertBefore(table, script);
      else if (doc.body) doc.body.insertBefore(table, doc.body.firstChild);
    } else if (doc.getElementById('setup_menu')) {
      return cell;    // already written
    }
    cell.appendChild(buildMenuBar(!!isReport));
    return cell;
  }

  global.DisplayMenuOptions = DisplayMenuOptions;
  global.ClearCurrentMenuOptions = ClearCurrentMenuOptions;
  global.ClickedMenuOptionsID = ClickedMenuOptionsID;
  global.change_color = change_color;
  global.write_menu_bar = write_menu_bar;
})(this);
