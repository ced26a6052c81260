// Editable combo box of the setup pages: a text field for the name being
// edited with the drop-down button of a list at its right end.
//
// A page declares it as a select with the class "combobox":
//   <select class="combobox" name="pfcombotxt" style="width:260px"></select>
// and the script turns it into
//   <span class="combobox" id="pfcombotxt">
//     <input type="text" id="pfcombotxt_text" name="pfcombotxt_text">
//     <select name="AllUserCtrl" id="pfcombotxt_popup" ...>  (the same select,
//        with its options and its other attributes)
//   </span>
// The wrapper's properties "textfield" and "popup" are the field and the list.
// The list stays the element the program fills, so options it adds or
// removes later are the combo's options at once.
(function (global) {
  'use strict';

  var doc = global.document;
  var POPUP_NAME = 'AllUserCtrl';
  var NARROWER = 16;      // the text field is this much narrower than the element
  var BUTTON = 20;        // width of the list's visible drop-down button
  var DEFAULT_WIDTH = 200;
  var KEY_ENTER = 13, KEY_SPACE = 0x20, KEY_UP = 38, KEY_DOWN = 40, FIRST_TEXT_KEY = 0x2F;

  function comboOf(el) {
    return el && el.comboBox ? el.comboBox : null;
  }

  function pixels(value) {
    var match = /^\s*(\d+(?:\.\d+)?)\s*(px)?\s*$/.exec(value === null || value === undefined ? '' : String(value));
    return match ? parseFloat(match[1]) : 0;
  }

  function declaredWidth(select) {
    return pixels(select.style && select.style.width) || pixels(select.getAttribute('width')) ||
      select.offsetWidth || DEFAULT_WIDTH;
  }

  // Places the list over the right end of the text field, as wide as the
  // declared element, showing only its button. Computed from the declared
  // width alone: reading the field's size here would force a layout of the
  // page while it is still loading, before the program has filled it. The
  // field sits at the wrapper's top left and both are 26 px high (FRAME.CSS).
  function layout(combo) {
    var total = combo.width;
    combo.popup.style.width = total + 'px';
    combo.popup.style.clipPath = 'inset(0 0 0 ' + (total - BUTTON) + 'px)';
  }

  function selectMatching(combo) {
    var value = combo.textfield.value;
    var options = combo.popup.options;
    for (var i = 0; i < options.length; i++) {
      if (options[i].text === value) {
        combo.popup.selectedIndex = i;
        return;
      }
    }
    combo.popup.selectedIndex = -1;
  }

  // Completes the typed text to the first option that starts with it,
  // ignoring case, and selects the completed part. A text that already
  // names an option (in any case) stays as typed.
  function complete(combo) {
    var field = combo.textfield;
    var typed = field.value;
    if (typed === '') return;
    var wanted = typed.toLowerCase();
    var options = combo.popup.options;
    var i;
    for (i = 0; i < options.length; i++) {
      if (options[i].text.toLowerCase() === wanted) return;
    }
    for (i = 0; i < options.length; i++) {
      var text = options[i].text;
      if (text.toLowerCase().indexOf(wanted) === 0) {
        field.value = text;
        if (typeof field.setSelectionRange === 'function') field.setSelectionRange(typed.length, text.length);
        combo.popup.selectedIndex = i;
        return;
      }
    }
  }

  // The option chosen in the list goes into the text field.
  function chosen(combo) {
    var popup = combo.popup;
    if (popup.selectedIndex >= 0) combo.textfield.value = popup.options[popup.selectedIndex].text;
    global.isNewSetupRecord = false;
  }

  // Moves the list's selection as if the option had been chosen there.
  function choose(combo, index) {
    var popup = combo.popup;
    if (index < 0 || index >= popup.options.length || index === popup.selectedIndex) return;
    popup.selectedIndex = index;
    var event;
    if (typeof global.Event === 'function') event = new global.Event('change', { bubbles: true });
    else {
      event = doc.createEvent('HTMLEvents');
      event.initEvent('change', true, false);
    }
    popup.dispatchEvent(event);
    if (typeof combo.textfield.select === 'function') combo.textfield.select();
  }

  function keyCode(event) {
    if (typeof event.keyCode === 'number' && event.keyCode) return event.keyCode;
    switch (event.key) {
      case 'Enter': return KEY_ENTER;
      case 'ArrowUp': case 'Up': return KEY_UP;
      case 'ArrowDown': case 'Down': return KEY_DOWN;
      case ' ': return KEY_SPACE;
      default: return event.key && event.key.length === 1 ? event.key.toUpperCase().charCodeAt(0) : 0;
    }
  }

  function onKeyDown(event) {
    var combo = comboOf(event.target);
    if (!combo) return;
    var code = keyCode(event);
    var popup = combo.popup;
    if (code === KEY_ENTER) {
      event.preventDefault();
    } else if (code === KEY_DOWN) {
      event.preventDefault();
      choose(combo, popup.selectedIndex + 1);
    } else if (code === KEY_UP) {
      event.preventDefault();
      choose(combo, popup.selectedIndex < 0 ? popup.options.length - 1 : popup.selectedIndex - 1);
    }
  }

  function onKeyUp(event) {
    var combo = comboOf(event.target);
    if (!combo) return;
    var code = keyCode(event);
    if (code >= FIRST_TEXT_KEY || code === KEY_SPACE) complete(combo);
  }

  function onInput(event) {
    var combo = comboOf(event.target);
    if (!combo) return;
    if (typeof global.changes_made === 'function') global.changes_made();
    selectMatching(combo);
  }

  function build(select) {
    if (select.comboBox) return select.comboBox;
    var name = select.getAttribute('name') || select.id;
    var width = declaredWidth(select);

    var wrapper = doc.createElement('span');
    wrapper.className = 'combobox';
    wrapper.id = name;
    wrapper.style.position = 'relative';
    wrapper.style.display = 'inline-block';
    wrapper.style.width = width + 'px';

    var field = doc.createElement('input');
    field.setAttribute('type', 'text');
    field.setAttribute('id', name + '_text');
    field.setAttribute('name', name + '_text');
    field.setAttribute('autocomplete', 'off');
    field.className = 'comboText';
    field.style.width = (width - NARROWER) + 'px';
    field.style.fontFamily = 'Verdana, system-ui, sans-serif';

    select.parentNode.insertBefore(wrapper, select);
    select.setAttribute('name', POPUP_NAME);
    select.setAttribute('id', name + '_popup');
    select.setAttribute('tabindex', '-1');
    select.classList.remove('combobox');
    select.classList.add('comboPopup');
    select.style.position = 'absolute';
    wrapper.appendChild(field);
    wrapper.appendChild(select);

    var combo = { name: name, element: wrapper, textfield: field, popup: select, width: width };
    wrapper.textfield = field;
    wrapper.popup = select;
    wrapper.comboBox = combo;
    field.comboBox = combo;
    select.comboBox = combo;

    field.addEventListener('keydown', onKeyDown);
    field.addEventListener('keyup', onKeyUp);
    field.addEventListener('input', onInput);

    layout(combo);
    return combo;
  }

  function build_combo_boxes() {
    var selects = doc.getElementsByTagName('select');
    var pending = [];
    for (var i = 0; i < selects.length; i++) {
      if (selects[i].classList.contains('combobox') && !selects[i].comboBox) pending.push(selects[i]);
    }
    return pending.map(build);
  }

  if (doc && doc.addEventListener) {
    // Choosing in the list fills the text field before anyone else hears
    // of the change (the program reads the field when it does).
    doc.addEventListener('change', function (event) {
      var combo = comboOf(event.target);
      if (combo && event.target === combo.popup) chosen(combo);
    }, true);
    // Build as soon as the document is parsed, before the program is told
    // that the page is ready, so it finds the list under its own name.
    doc.addEventListener('readystatechange', function () {
      if (doc.readyState !== 'loading') build_combo_boxes();
    });
    doc.addEventListener('DOMContentLoaded', build_combo_boxes);
  }
  build_combo_boxes();

  global.build_combo_boxes = build_combo_boxes;
})(this);
