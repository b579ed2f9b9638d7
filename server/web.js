/*
 * The web edition's own script, around the cells that the reader fills: it loads the subject
 * menu's scripts (its tree is a file of its own, cached once for every page) where the wide
 * layout shows the menu, or when the menu button asks for it; it draws the menu as a tree that
 * opens by taps behind that button, first open down to the page's subject; and it gives the
 * pictures of the cells, which are decoration, an empty text for readers that do not show
 * pictures. Under the search box it offers the titles that hold what is typed (api/suggest).
 */
(function () {
    'use strict';

    var doc = document;
    // Where web.css turns to the narrow layout.
    var wide = window.matchMedia('(min-width: 930px)');
    var place = doc.getElementById('menu-place');
    var button = doc.getElementById('menu-button');
    var tree = doc.getElementById('menu-tree');

    // The subject of this page, whose branch the tree opens on (a letter's page has none: its
    // "id=" is the letter's).
    var here = /[?&]alphabet=/.test(location.search) ? null : subjectOf(location.search);
    var loading = false;
    var loaded = false;
    var waiting = [];

    // The menu library and the menu: appended in order into the menu's place, where the menu's
    // own script draws the main menu after itself.
    function loadMenu(then) {
        if (loaded) {
            then();
            return;
        }
        waiting.push(then);
        if (loading || !place) {
            return;
        }
        loading = true;
        var sources = (place.getAttribute('data-scripts') || '').split(' ').filter(Boolean);
        sources.forEach(function (src, i) {
            var s = doc.createElement('script');
            s.src = src;
            s.async = false;
            if (i === sources.length - 1) {
                s.onload = function () {
                    loaded = true;
                    waiting.splice(0).forEach(function (f) {
                        f();
                    });
                };
            }
            s.onerror = function () {
                loading = false;
                if (button) {
                    button.removeAttribute('aria-busy');
                }
            };
            place.appendChild(s);
        });
    }

    // The text of a menu item: its HTML read without running or loading anything, less the
    // letter of size 0 that ends every title.
    function itemText(html) {
        var t = doc.createElement('template');
        t.innerHTML = html;
        Array.prototype.forEach.call(t.content.querySelectorAll('[style]'), function (e) {
            if (parseFloat(e.style.fontSize) === 0) {
                e.parentNode.removeChild(e);
            }
        });
        return t.content.textContent.replace(/\s+/g, ' ').trim();
    }

    function itemsOf(name) {
        var zm = window.zmenu;
        var menu = zm && zm.menus[name];
        return menu ? zm.itemsOf(menu) : [];
    }

    // The subject an address shows, or a question's: its "id=".
    function subjectOf(url) {
        var m = /[?&]id=(\d+)/.exec(url);
        return m ? m[1] : null;
    }

    // The items from the main menu down to the subject, one a level; empty when it is in none.
    function pathTo(subject, name, seen) {
        var items = itemsOf(name);
        for (var i = 0; i < items.length; i++) {
            var item = items[i];
            if (item.url && subjectOf(item.url) === subject) {
                return [item];
            }
            var sub = item.showmenu;
            if (sub && !seen[sub]) {
                seen[sub] = true;
                var below = pathTo(subject, sub, seen);
                if (below.length) {
                    return [item].concat(below);
                }
            }
        }
        return [];
    }

    // One level of the tree: a link for each item and, where the item has a submenu, a button
    // that opens that level below it. Levels are made when first opened.
    function level(name, seen) {
        var list = doc.createElement('ul');
        list.className = 'ztree';
        itemsOf(name).forEach(function (item) {
            var li = doc.createElement('li');
            var row = doc.createElement('div');
            row.className = 'ztree-row';
            var text = itemText(item.text);
            var a = doc.createElement(item.url ? 'a' : 'span');
            a.className = 'ztree-link';
            if (item.url) {
                a.href = item.url;
                if (new URL(item.url, location.href).href === location.href) {
                    a.setAttribute('aria-current', 'page');
                } else if (here !== null && subjectOf(item.url) === here) {
                    a.setAttribute('aria-current', 'location');
                }
            }
            a.textContent = text;
            row.appendChild(a);
            li.appendChild(row);
            var sub = item.showmenu;
            if (sub && itemsOf(sub).length && !seen[sub]) {
                var toggle = doc.createElement('button');
                toggle.type = 'button';
                toggle.className = 'ztree-toggle';
                toggle.setAttribute('aria-expanded', 'false');
                toggle.setAttribute('aria-label', 'زيرشاخه‌هاي ' + text);
                toggle.setAttribute('data-menu', sub);
                var below = null;
                toggle.addEventListener('click', function () {
                    var open = toggle.getAttribute('aria-expanded') !== 'true';
                    if (!below) {
                        var inner = Object.create(seen);
                        inner[sub] = true;
                        below = level(sub, inner);
                        li.appendChild(below);
                    }
                    below.hidden = !open;
                    toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
                });
                row.appendChild(toggle);
            }
            list.appendChild(li);
        });
        return list;
    }

    // The branches down to the page's subject, open when the tree is first shown.
    function openTowardsHere() {
        if (here === null) {
            return;
        }
        var path = pathTo(here, 'Main Menu', {'Main Menu': true});
        for (var i = 0; i + 1 < path.length; i++) {
            var toggle = null;
            Array.prototype.some.call(tree.querySelectorAll('.ztree-toggle'), function (t) {
                toggle = t.getAttribute('data-menu') === path[i].showmenu ? t : null;
                return toggle !== null;
            });
            if (!toggle) {
                return;
            }
            toggle.click();
        }
        var current = tree.querySelector('.ztree-link[aria-current]');
        if (current && current.scrollIntoView) {
            current.scrollIntoView({block: 'nearest'});
        }
    }

    function showTree() {
        button.removeAttribute('aria-busy');
        if (!tree.firstChild) {
            var seen = {'Main Menu': true};
            tree.appendChild(level('Main Menu', seen));
            openTowardsHere();
        }
        tree.hidden = false;
        button.setAttribute('aria-expanded', 'true');
    }

    if (button && tree) {
        button.addEventListener('click', function () {
            if (button.getAttribute('aria-expanded') === 'true') {
                tree.hidden = true;
                button.setAttribute('aria-expanded', 'false');
                return;
            }
            button.setAttribute('aria-busy', 'true');
            loadMenu(showTree);
        });
    }

    function onWidth() {
        if (wide.matches) {
            loadMenu(function () {});
        }
    }
    onWidth();
    if (wide.addEventListener) {
        wide.addEventListener('change', onWidth);
    }

    // The titles offered as one types: Up and Down highlight one, Enter opens it, Escape closes
    // the list; Enter with none highlighted searches as before. A site without them says 404.
    var form = doc.getElementById('search');
    var box = doc.getElementById('what_txt');
    if (form && box && window.fetch) {
        var list = doc.createElement('ul');
        list.id = 'suggestions';
        list.setAttribute('role', 'listbox');
        list.setAttribute('aria-label', 'پرسش‌هاي پيشنهادي');
        list.hidden = true;
        form.appendChild(list);
        box.setAttribute('autocomplete', 'off');
        box.setAttribute('aria-autocomplete', 'list');
        box.setAttribute('aria-controls', 'suggestions');
        var api = form.getAttribute('action') + 'api/suggest?phrase=';
        var asked = 0;
        var current = -1;
        var off = false;
        var timer = null;

        var highlight = function (i) {
            current = i;
            Array.prototype.forEach.call(list.children, function (li, k) {
                li.setAttribute('aria-selected', k === i ? 'true' : 'false');
            });
            if (i >= 0) {
                box.setAttribute('aria-activedescendant', list.children[i].id);
            } else {
                box.removeAttribute('aria-activedescendant');
            }
        };
        var close = function () {
            highlight(-1);
            list.hidden = true;
            list.textContent = '';
        };
        var show = function (suggestions) {
            close();
            suggestions.forEach(function (s, i) {
                var li = doc.createElement('li');
                li.id = 'suggestion-' + i;
                li.setAttribute('role', 'option');
                li.setAttribute('aria-selected', 'false');
                var a = doc.createElement('a');
                a.href = s.href;
                a.tabIndex = -1;
                a.textContent = s.title;
                li.appendChild(a);
                list.appendChild(li);
            });
            if (!suggestions.length) {
                return;
            }
            list.hidden = false;
            // Under the box, from its right edge.
            var parent = list.offsetParent || doc.body;
            var p = parent.getBoundingClientRect();
            var b = box.getBoundingClientRect();
            var width = Math.max(b.width, Math.min(360, window.innerWidth - 16));
            list.style.width = width + 'px';
            list.style.top = (b.bottom - p.top) + 'px';
            list.style.left = Math.max(0, b.right - p.left - width) + 'px';
        };
        var ask = function () {
            var mine = ++asked;
            if (off || box.value.trim().length < 2) {
                close();
                return;
            }
            fetch(api + encodeURIComponent(box.value)).then(function (r) {
                off = r.status === 404;
                return r.ok ? r.json() : {suggestions: []};
            }).then(function (answer) {
                if (mine === asked && doc.activeElement === box) {
                    show(answer.suggestions || []);
                }
            }, function () {});
        };
        box.addEventListener('input', function () {
            clearTimeout(timer);
            timer = setTimeout(ask, 60);
        });
        box.addEventListener('keydown', function (e) {
            if (list.hidden) {
                return;
            }
            var n = list.children.length;
            if (e.key === 'ArrowDown') {
                highlight(Math.min(current + 1, n - 1));
            } else if (e.key === 'ArrowUp') {
                highlight(Math.max(current - 1, -1));
            } else if (e.key === 'Escape') {
                close();
            } else if (e.key === 'Enter' && current >= 0) {
                location.href = list.children[current].firstChild.href;
            } else {
                return;
            }
            e.preventDefault();
        });
        // A click on a title keeps the focus in the box until the title is followed.
        list.addEventListener('mousedown', function (e) {
            e.preventDefault();
        });
        box.addEventListener('blur', close);
    }

    Array.prototype.forEach.call(doc.querySelectorAll('#page_content img:not([alt]), #google img:not([alt])'),
                                 function (img) {
                                     img.alt = '';
                                 });
})();
