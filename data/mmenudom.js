/*
 * Zarvel menu library, second half: drawing the menus defined with milonic_src.js, opening and
 * closing the submenus (on a pointer's stay, or by a first tap of a finger or pen, whose second
 * tap follows the item's link), and the font style sheet. The DOM it builds is described at the top of
 * milonic_src.js. Pure ASCII, like its first half.
 */
(function (global) {
    'use strict';

    var doc = global.document;
    var zm = global.zmenu;
    if (!zm) {
        return;
    }
    var prop = zm.menuProp;

    // Tahoma, Verdana and Arial, which the pages ask for, are mapped to installed fonts there.
    (function addFontSheet() {
        var me = doc.currentScript;
        if (!me || !me.src || doc.getElementById('zmenu-fonts')) {
            return;
        }
        var link = doc.createElement('link');
        link.id = 'zmenu-fonts';
        link.rel = 'stylesheet';
        link.href = new URL('fonts.css', me.src).href;
        (doc.head || doc.documentElement).appendChild(link);
    })();

    function num(v, fallback) {
        var n = parseFloat(v);
        return isFinite(n) ? n : fallback;
    }

    function px(v) {
        return /^\s*-?\d+(\.\d+)?\s*$/.test(String(v)) ? String(v).trim() + 'px' : String(v);
    }

    function cssUrl(path) {
        return 'url("' + String(path).replace(/["\\\n\r]/g, function (c) {
            return '\\' + c.charCodeAt(0).toString(16) + ' ';
        }) + '")';
    }

    function setting(name, fallback) {
        return num(global[name], fallback);
    }

    function opensLeft(menu) {
        return String(prop(menu, 'openstyle')).toLowerCase() !== 'ltr';
    }

    function sameAsPage(url) {
        if (!url) {
            return false;
        }
        try {
            return new URL(url, global.location.href).href === global.location.href;
        } catch (e) {
            return false;
        }
    }

    // Records of the menus drawMenus() has seen, by name: {model, main, el, items}. A submenu's
    // el and items stay null until it first opens: most of a large collection's never do.
    var drawn = {};
    var built = [];  // records whose DOM exists, in the order it was built
    var openStack = [];  // open submenus, outermost first: {menu, opener}
    var hovered = null;
    var openTimer = 0;
    var openFor = null;
    var closeTimer = 0;
    // The kind of the last pointer pressed: a finger has no hover to open a submenu with.
    var lastPointer = 'mouse';

    function levelOf(rec) {
        if (rec.main) {
            return 0;
        }
        for (var i = 0; i < openStack.length; i++) {
            if (openStack[i].menu === rec) {
                return i + 1;
            }
        }
        return -1;
    }

    function paintItem(it) {
        var menu = it.menu.model;
        var on = it.on;
        var page = !on && it.page && !!prop(menu, 'pagebgcolor');
        var cls = prop(menu, on ? 'onclass' : 'offclass');
        it.el.className = 'zmenu-item' + (cls ? ' ' + cls : '') + (on ? ' zmenu-on' : '') +
                          (it.page ? ' zmenu-page' : '');
        var img = prop(menu, on ? 'overbgimage' : 'bgimage');
        var s = it.el.style;
        s.backgroundImage = img && !page ? cssUrl(img) : 'none';
        s.backgroundColor = page ? prop(menu, 'pagebgcolor') : prop(menu, on ? 'onbgcolor' : 'offbgcolor');
        s.color = page && prop(menu, 'pagecolor') ? prop(menu, 'pagecolor')
                                                  : prop(menu, on ? 'oncolor' : 'offcolor');
    }

    function setOn(it, on) {
        if (it.on !== on) {
            it.on = on;
            paintItem(it);
        }
    }

    function hide(entry) {
        var el = entry.menu.el;
        el.style.display = 'none';
        el.classList.remove('zmenu-open');
        if (entry.opener !== hovered) {
            setOn(entry.opener, false);
        }
    }

    function closeFrom(level) {
        while (openStack.length > level) {
            hide(openStack.pop());
        }
    }

    function show(sub, opener) {
        var el = build(sub).el;
        var s = el.style;
        // The pages are in quirks mode, where the body stands for the viewport.
        var view = doc.compatMode === 'BackCompat' && doc.body ? doc.body : doc.documentElement;
        var vw = view.clientWidth;
        var vh = view.clientHeight;
        // Measured at the top left and never taller than the view, so that the measuring itself
        // adds no scroll bar that would move the opener.
        s.left = global.pageXOffset + 'px';
        s.top = global.pageYOffset + 'px';
        s.maxHeight = vh + 'px';
        s.overflowY = 'auto';
        s.visibility = 'hidden';
        s.display = 'block';
        var scrolls = el.scrollHeight > el.clientHeight;
        if (!scrolls) {
            s.maxHeight = '';
            s.overflowY = '';
        }

        var r = opener.el.getBoundingClientRect();
        var w = el.offsetWidth;
        var h = el.offsetHeight;
        var dx = setting('_subOffsetLeft', 0);
        var dy = setting('_subOffsetTop', 0);

        var toLeft = r.left - w - dx;
        var toRight = r.right + dx;
        var x = opensLeft(sub) ? toLeft : toRight;
        if (x < 0 && toRight + w <= vw) {
            x = toRight;
        } else if (x + w > vw && toLeft >= 0) {
            x = toLeft;
        }
        var y = Math.max(0, Math.min(r.top + dy, vh - h));
        s.left = Math.round(x + global.pageXOffset) + 'px';
        s.top = Math.round(y + global.pageYOffset) + 'px';
        s.visibility = '';
        el.classList.add('zmenu-open');
    }

    // Runs _menuOpenDelay ms after the pointer came onto an item: closes what hangs below the
    // item's menu, except the item's own submenu, and opens that submenu if it is not open.
    function openFrom(it) {
        var level = levelOf(it.menu);
        if (level < 0) {
            return;
        }
        var below = openStack[level];
        var keep = below && below.opener === it;
        closeFrom(keep ? level + 1 : level);
        if (keep || !it.sub || levelOf(it.sub) >= 0) {
            return;  // already open, nothing to open, or a loop in the menu tree
        }
        show(it.sub, it);
        openStack.push({menu: it.sub, opener: it});
        setOn(it, true);
    }

    function cancelClose() {
        clearTimeout(closeTimer);
        closeTimer = 0;
    }

    function scheduleClose() {
        cancelClose();
        closeTimer = setTimeout(function () {
            closeTimer = 0;
            clearTimeout(openTimer);
            openFor = null;
            closeFrom(0);
        }, setting('_menuCloseDelay', 500));
    }

    function enterItem(it) {
        cancelClose();
        hovered = it;
        setOn(it, true);
        clearTimeout(openTimer);
        openFor = it;
        openTimer = setTimeout(function () {
            openFor = null;
            openFrom(it);
        }, setting('_menuOpenDelay', 150));
    }

    function leaveItem(it) {
        if (hovered === it) {
            hovered = null;
        }
        if (openFor === it) {
            clearTimeout(openTimer);
            openFor = null;
        }
        var ownOpen = openStack.some(function (e) {
            return e.opener === it;
        });
        if (!ownOpen) {
            setOn(it, false);
        }
        scheduleClose();
    }

    function follow(it) {
        var url = it.model.url;
        if (!url) {
            return;
        }
        cancelClose();
        closeFrom(0);
        if (it.model.target && it.model.target !== '_self') {
            global.open(url, it.model.target);
        } else {
            global.location.href = url;
        }
    }

    // The keys of a focused item: Up and Down (Home, End) move in its menu, the arrow towards
    // which its submenu opens opens it, the other arrow and Escape close the menu the item is
    // in and go back to its opener, Escape on the main menu leaves the menu, Enter follows the
    // item's link. Says whether the key was the menu's.
    function keyOn(it, key) {
        var rec = it.menu;
        var items = rec.items;
        var n = items.length;
        var i = items.indexOf(it);
        var level = levelOf(rec);
        if (level < 0) {
            return false;
        }
        var inward = opensLeft(it.sub ? it.sub.model : rec.model) ? 'ArrowLeft' : 'ArrowRight';
        var outward = opensLeft(rec.model) ? 'ArrowRight' : 'ArrowLeft';
        function go(next) {
            cancelClose();
            clearTimeout(openTimer);
            openFor = null;
            closeFrom(level);
            next.el.focus();
        }
        switch (key) {
        case 'ArrowDown':
            go(items[(i + 1) % n]);
            return true;
        case 'ArrowUp':
            go(items[(i - 1 + n) % n]);
            return true;
        case 'Home':
            go(items[0]);
            return true;
        case 'End':
            go(items[n - 1]);
            return true;
        case 'Enter':
            follow(it);
            return true;
        case 'Escape':
            if (level === 0) {
                closeFrom(0);
                it.el.blur();
                return true;
            }
            break;
        default:
            if (key === inward && it.sub) {
                cancelClose();
                clearTimeout(openTimer);
                openFor = null;
                openFrom(it);
                if (levelOf(it.sub) >= 0 && it.sub.items.length) {
                    it.sub.items[0].el.focus();
                }
                return true;
            }
            if (key !== outward || level === 0) {
                return false;
            }
        }
        // Back to the opener of this submenu, which closes.
        var opener = openStack[level - 1].opener;
        closeFrom(level - 1);
        opener.el.focus();
        return true;
    }

    // The pages end every title with a letter in a font of size 0. Drawn, it would still join
    // the title's last letter (a final letter would take its medial form) and stretch the line,
    // so it is taken out of the layout; it stays in the text.
    function hideInvisible(el) {
        Array.prototype.forEach.call(el.querySelectorAll('[style]'), function (e) {
            if (parseFloat(e.style.fontSize) === 0) {
                e.style.display = 'none';
            }
        });
    }

    // The tooltip of a title too long for its item: the text without what is hidden in it.
    function visibleText(el) {
        var copy = el.cloneNode(true);
        Array.prototype.forEach.call(copy.querySelectorAll('[style]'), function (e) {
            if (e.style.display === 'none') {
                e.parentNode.removeChild(e);
            }
        });
        return copy.textContent.replace(/\s+/g, ' ').trim();
    }

    function buildItem(rec, model, index) {
        var menu = rec.model;
        var el = doc.createElement('div');
        el.setAttribute('role', 'menuitem');
        el.setAttribute('data-url', model.url);
        el.setAttribute('data-index', String(index));
        // Tab reaches the items of the main menu; a submenu's are reached with the arrows.
        el.tabIndex = rec.main ? 0 : -1;
        var pad = num(prop(menu, 'padding'), 0);
        var fontSize = num(prop(menu, 'fontsize'), 12);
        var s = el.style;
        s.position = 'relative';
        s.boxSizing = 'border-box';
        s.width = '100%';
        s.padding = pad + 'px';
        var lineHeight = Math.max(18, Math.round(fontSize * 1.5));
        s.lineHeight = lineHeight + 'px';
        s.height = 2 * pad + lineHeight + 'px';  // the height the item pictures are drawn for
        s.overflow = 'hidden';
        s.cursor = model.url ? 'pointer' : 'default';
        var family = prop(menu, 'fontfamily');
        if (family) {
            s.fontFamily = family;
        }
        s.fontSize = px(prop(menu, 'fontsize'));
        s.fontStyle = prop(menu, 'fontstyle');
        s.fontWeight = prop(menu, 'fontweight');
        var sep = num(prop(menu, 'separatorsize'), 0);
        if (sep > 0 && index + 1 < menu._items.length) {
            s.borderBottom = sep + 'px solid ' + prop(menu, 'separatorcolor');
        }

        var text = doc.createElement('span');
        text.className = 'zmenu-text';
        text.dir = 'rtl';
        var ts = text.style;
        ts.display = 'block';
        ts.direction = 'rtl';
        ts.textAlign = 'right';
        ts.overflow = 'hidden';
        ts.whiteSpace = 'nowrap';
        ts.textOverflow = 'ellipsis';
        text.innerHTML = model.text;
        hideInvisible(text);
        el.appendChild(text);

        var it = {menu: rec, model: model, el: el, text: text, sub: null, on: false,
                  page: sameAsPage(model.url)};
        el.addEventListener('mouseenter', function () {
            enterItem(it);
            if (!el.title && text.scrollWidth > text.clientWidth) {
                el.title = model.title || visibleText(text);
            }
        });
        el.addEventListener('mouseleave', function () {
            leaveItem(it);
        });
        el.addEventListener('pointerdown', function (e) {
            lastPointer = e.pointerType;
        });
        el.addEventListener('click', function () {
            // A tap opens the submenu first, as a pointer's stay would; a tap on an item whose
            // submenu is open follows its link. A click that no press began is the mouse's.
            var tapped = lastPointer !== 'mouse';
            lastPointer = 'mouse';
            if (tapped && it.sub && levelOf(it.sub) < 0) {
                cancelClose();
                clearTimeout(openTimer);
                openFor = null;
                openFrom(it);
                return;
            }
            follow(it);
        });
        el.addEventListener('keydown', function (e) {
            if (keyOn(it, e.key)) {
                e.preventDefault();
                e.stopPropagation();
            }
        });
        el.addEventListener('focus', function () {
            setOn(it, true);
        });
        el.addEventListener('blur', function () {
            var ownOpen = openStack.some(function (entry) {
                return entry.opener === it;
            });
            if (hovered !== it && !ownOpen) {
                setOn(it, false);
            }
        });
        if (model.title) {
            el.title = model.title;
        }
        paintItem(it);
        return it;
    }

    function buildMenu(rec) {
        var model = rec.model;
        var main = rec.main;
        var el = doc.createElement('div');
        rec.el = el;
        rec.items = [];
        el.className = 'zmenu ' + (main ? 'zmenu-main' : 'zmenu-sub');
        el.id = 'zmenu-' + model._name;
        el.setAttribute('data-menu', model._name);
        el.setAttribute('role', main ? 'menubar' : 'menu');
        var s = el.style;
        var width = num(prop(model, 'itemwidth'), 0);
        if (width > 0) {
            s.width = width + 'px';
        }
        var bw = num(prop(model, 'borderwidth'), 0);
        if (bw > 0) {
            s.border = bw + 'px ' + prop(model, 'borderstyle') + ' ' + prop(model, 'bordercolor');
        }
        s.direction = 'rtl';
        s.textAlign = 'right';
        if (main) {
            s.position = model.position === 'absolute' ? 'absolute' : 'relative';
            if (model.position === 'absolute') {
                s.top = px(model.top || 0);
                s.left = px(model.left || 0);
            }
        } else {
            s.position = 'absolute';
            s.display = 'none';
            s.zIndex = '1000';
            s.boxShadow = '2px 3px 6px rgba(41, 100, 136, 0.35)';
            s.backgroundColor = prop(model, 'offbgcolor');
        }
        model._items.forEach(function (m, i) {
            var it = buildItem(rec, m, i);
            rec.items.push(it);
            el.appendChild(it.el);
        });
        el.addEventListener('mouseenter', cancelClose);
        el.addEventListener('mouseleave', scheduleClose);
        built.push(rec);
    }

    // Whether an item that names the menu opens it; decided from the model alone, so that the
    // arrows of a menu do not wait for its submenus to be built.
    function opens(sub) {
        return !!sub && !sub.main && sub.model._strings.length > 0;  // counted, not parsed
    }

    function link(rec) {
        rec.items.forEach(function (it) {
            if (it.sub || !it.model.showmenu) {
                return;
            }
            var sub = drawn[it.model.showmenu];
            if (!opens(sub)) {
                return;
            }
            it.sub = sub;
            it.el.setAttribute('data-submenu', sub.model._name);
            var arrow = prop(rec.model, 'subimage');
            if (arrow) {
                var img = doc.createElement('img');
                img.className = 'zmenu-arrow';
                img.src = arrow;
                img.alt = '';
                var pad = num(prop(rec.model, 'subimagepadding'), 2);
                var s = img.style;
                s.position = 'absolute';
                s.top = '50%';
                s.transform = 'translateY(-50%)';
                s[opensLeft(sub.model) ? 'left' : 'right'] = pad + 'px';
                it.el.appendChild(img);
                it.text.style[opensLeft(sub.model) ? 'paddingLeft' : 'paddingRight'] = '12px';
            }
        });
    }

    // A tap outside the menus closes them: a finger leaves no item the way a pointer does.
    doc.addEventListener('pointerdown', function (e) {
        if (e.pointerType === 'mouse' || !openStack.length) {
            return;
        }
        for (var n = e.target; n; n = n.parentNode) {
            if (n.classList && n.classList.contains('zmenu')) {
                return;
            }
        }
        cancelClose();
        closeFrom(0);
    });

    function layer() {
        var el = doc.getElementById('zmenu-layer');
        if (!el) {
            el = doc.createElement('div');
            el.id = 'zmenu-layer';
            (doc.body || doc.documentElement).appendChild(el);
        }
        return el;
    }

    // A submenu's DOM, built hidden in the layer the first time it is asked for, then kept.
    function build(sub) {
        if (!sub.el) {
            buildMenu(sub);
            layer().appendChild(sub.el);
            link(sub);
        }
        return sub;
    }

    // Draws every menu defined so far that is not drawn yet: always-visible menus right after the
    // script that calls this (or at the end of the body when called later); the others are only
    // recorded, and built when they first open.
    function drawMenus() {
        var here = doc.currentScript;
        var anchor = here && here.parentNode ? here : null;
        var subs = false;
        zm.order.forEach(function (model) {
            var name = model._name;
            if (drawn[name] && drawn[name].model === model) {
                return;
            }
            var main = Number(model.alwaysvisible) === 1 || model.alwaysvisible === true;
            var rec = {model: model, main: main, el: null, items: null};
            drawn[name] = rec;
            if (!main) {
                subs = true;
                return;
            }
            buildMenu(rec);
            if (anchor) {
                anchor.parentNode.insertBefore(rec.el, anchor.nextSibling);
                anchor = rec.el;
            } else {
                (doc.body || doc.documentElement).appendChild(rec.el);
            }
        });
        if (subs) {
            layer();
        }
        // Menus defined since the last call may be the submenus of items already drawn.
        built.forEach(link);
    }

    global.drawMenus = drawMenus;
})(this);
