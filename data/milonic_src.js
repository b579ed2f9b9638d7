/*
 * Zarvel menu library, first half: the global settings, the style, menu and item objects, and the
 * parsing of item strings. The second half, mmenudom.js, draws the menus and handles the pointer.
 * Both files stay pure ASCII: the pages that load them are windows-1256.
 *
 * A page uses it like this (each menu is defined inside a `with` block, so every property a page
 * may set exists on the objects before the block runs):
 *
 *   _menuOpenDelay=100; _menuCloseDelay=100; _subOffsetTop=2; _subOffsetLeft=-2;
 *   with(menuStyle=new mm_style()){ bgimage="..."; itemwidth=156; offbgcolor="#DCE9F0"; ... }
 *   with(milonic=new menuname("Main Menu")){ position='relative'; alwaysvisible=1; openstyle="rtl";
 *     style=menuStyle; aI("showmenu=subMenu7;text=...;url=page.html?id=7;"); aI("text=...;url=..."); }
 *   with(milonic=new menuname("subMenu7")){ style=menuStyle; openstyle='rtl'; aI("..."); }
 *   drawMenus();
 *
 * aI() adds an item to the menu created last; its string is parsed when the menu is first
 * drawn. A menu property left empty falls back to the style's. A submenu may be defined after the
 * items that open it; it is looked up when drawMenus() runs. An item whose submenu is missing or
 * empty is drawn as a plain link. IE filters (overfilter, outfilter) and fixMozillaZIndex are
 * accepted and ignored.
 *
 * DOM drawn by drawMenus(), kept stable for tests and style sheets:
 *   div.zmenu            one per drawn menu, id "zmenu-" + menu name, attribute data-menu = menu
 *                        name.
 *     .zmenu-main        a menu with alwaysvisible=1: drawn in place of the drawMenus() call.
 *     .zmenu-sub         every other menu: not in the DOM until it first opens, so that a page
 *                        loads in time proportional to its main menu; then built into
 *                        div#zmenu-layer and kept there. Position absolute, display:none while
 *                        closed; display:block and class zmenu-open while open.
 *   div#zmenu-layer      at the end of the body, made by drawMenus() when any submenu is defined.
 *   div.zmenu-item       one per item, in order, inside its menu. Attributes: data-url (the url as
 *                        given), data-index (0-based), data-submenu (name of the menu it opens; only
 *                        on items whose submenu exists and has items, as the model says, built or
 *                        not). Classes: the style's offclass or onclass; zmenu-on while
 *                        highlighted (pointer on it, or its submenu open); zmenu-page when its url
 *                        is the address of the page shown.
 *   span.zmenu-text      inside each item: the item text as HTML.
 *   img.zmenu-arrow      inside items with data-submenu: the style's subimage.
 *   link#zmenu-fonts     fonts.css beside the scripts: maps Tahoma, Verdana and Arial to installed
 *                        fonts.
 * window.zmenu holds the model, whole from the start: zmenu.menus (by name), zmenu.order (in
 * definition order), zmenu.parseItem(string), zmenu.itemsOf(menu) (its items, parsed: text,
 * url, showmenu, target, title). To find an item of a submenu that is not open, look
 * in the model, or hover the items that lead to it as a person would.
 */

// Global settings; pages assign them after loading the library. Delays in ms, offsets in px.
var fixMozillaZIndex = false;
var _menuCloseDelay = 500;
var _menuOpenDelay = 150;
var _subOffsetTop = 0;
var _subOffsetLeft = 0;

(function (global) {
    'use strict';

    // Item properties that aI() understands, in the "name=value;" form.
    var ITEM_KEYS = ['text', 'url', 'showmenu', 'target', 'title'];

    var STYLE_DEFAULTS = {
        bgimage: '',
        overbgimage: '',
        onclass: '',
        offclass: '',
        itemwidth: 0,
        bordercolor: '#000000',
        borderstyle: 'solid',
        borderwidth: 0,
        fontfamily: '',
        fontsize: '12px',
        fontstyle: 'normal',
        fontweight: 'normal',
        headerbgcolor: '#ffffff',
        headercolor: '#000000',
        offbgcolor: '#ffffff',
        offcolor: '#000000',
        onbgcolor: '#dddddd',
        oncolor: '#000000',
        outfilter: '',
        overfilter: '',
        padding: 3,
        pagebgcolor: '',
        pagecolor: '',
        separatorcolor: '#000000',
        separatorsize: 0,
        subimage: '',
        subimagepadding: 2
    };

    // Empty values mean "take the style's".
    var MENU_DEFAULTS = {
        position: '',
        top: '',
        left: '',
        bgimage: '',
        overbgimage: '',
        onclass: '',
        offclass: '',
        openstyle: '',
        itemwidth: '',
        alwaysvisible: 0,
        style: null
    };

    var menus = {};
    var order = [];
    var current = null;

    function mm_style() {}
    Object.keys(STYLE_DEFAULTS).forEach(function (k) {
        mm_style.prototype[k] = STYLE_DEFAULTS[k];
    });

    function menuname(name) {
        if (!(this instanceof menuname)) {
            return new menuname(name);
        }
        // Own fields start with "_" so that they never hide a page's names inside `with`. Plain
        // assignments: defineProperty, on every one of a large collection's menus, costs more.
        this._name = String(name);
        // The item strings as given, parsed when first asked for: most submenus never open.
        this._strings = [];
        this._parsed = [];
        if (Object.prototype.hasOwnProperty.call(menus, this._name)) {
            order.splice(order.indexOf(menus[this._name]), 1);
        }
        menus[this._name] = this;
        order.push(this);
        current = this;
    }
    Object.keys(MENU_DEFAULTS).forEach(function (k) {
        menuname.prototype[k] = MENU_DEFAULTS[k];
    });
    Object.defineProperty(menuname.prototype, '_items', {
        get: function () {
            var strings = this._strings;
            var parsed = this._parsed;
            while (parsed.length < strings.length) {
                parsed.push(parseItem(strings[parsed.length]));
            }
            return parsed;
        }
    });

    function isUnset(v) {
        return v === undefined || v === null || v === '';
    }

    // The value of a menu's property, falling back to its style and then to the defaults.
    function menuProp(menu, name) {
        var v = name in MENU_DEFAULTS ? menu[name] : undefined;
        if (!isUnset(v)) {
            return v;
        }
        var st = menu.style;
        if (st && typeof st === 'object' && !isUnset(st[name])) {
            return st[name];
        }
        return STYLE_DEFAULTS[name];
    }

    // A known name and "=", matched where lastIndex points.
    var KEY_AT = new RegExp('\\s*(' + ITEM_KEYS.join('|') + ')\\s*=', 'iy');

    function keyAt(s, at) {
        KEY_AT.lastIndex = at;
        return KEY_AT.exec(s);
    }

    // Splits "name=value;name=value;" into an item. Values may hold ";" themselves (character
    // references such as &quot;), so a pair ends only at a ";" that is followed by a known name and
    // "=", or at the end of the string. When a name shows up more than once, the real pair is the
    // one at the start of the string or else the last one: a title comes before its url, so a
    // stray ";url=" inside the text is never the last.
    function parseItem(str) {
        var s = String(str === undefined || str === null ? '' : str);
        var item = {text: '', url: '', showmenu: '', target: '', title: ''};
        var found = [];
        var m = keyAt(s, 0);
        if (m) {
            found.push({name: m[1].toLowerCase(), sep: -1, value: m[0].length});
        }
        for (var i = s.indexOf(';'); i >= 0; i = s.indexOf(';', i + 1)) {
            m = keyAt(s, i + 1);
            if (m) {
                found.push({name: m[1].toLowerCase(), sep: i, value: i + 1 + m[0].length});
            }
        }
        var chosen = {};
        found.forEach(function (f) {
            var had = chosen[f.name];
            if (!had || had.sep !== -1) {
                chosen[f.name] = f;
            }
        });
        var pairs = found.filter(function (f) {
            return chosen[f.name] === f;
        });
        for (var p = 0; p < pairs.length; p++) {
            var end = p + 1 < pairs.length ? pairs[p + 1].sep : s.length;
            var v = s.slice(pairs[p].value, end);
            if (p + 1 === pairs.length && v.charAt(v.length - 1) === ';') {
                v = v.slice(0, -1);
            }
            item[pairs[p].name] = v;
        }
        item.showmenu = item.showmenu.trim();
        item.url = item.url.trim();
        return item;
    }

    function aI(str) {
        if (current) {
            current._strings.push(str);
        }
    }

    global.mm_style = mm_style;
    global.menuname = menuname;
    global.aI = aI;
    global.zmenu = {
        menus: menus,
        order: order,
        parseItem: parseItem,
        itemsOf: function (menu) {
            return menu._items;
        },
        menuProp: menuProp,
        styleDefaults: STYLE_DEFAULTS
    };
})(this);
