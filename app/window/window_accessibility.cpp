#include "app/window/window_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include "app/window/find_bar.h"
#include "app/window/frame_picture.h"
#include "app/window/main_form.h"
#include "app/window/reader_application.h"

namespace zarvel::app {

namespace {

// The application with its shown windows alone.
class ShownWindows : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWindow*> shown = windows();
        return index >= 0 && index < shown.size() ? shown[index]->accessibleRoot() : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const QList<QWindow*> shown = windows();
        for (int i = 0; i < shown.size(); ++i) {
            const QAccessibleInterface* root = shown[i]->accessibleRoot();
            if (root && root->object() == child->object()) return i;
        }
        return -1;
    }

private:
    static QList<QWindow*> windows() {
        QList<QWindow*> shown;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible() && w->type() != Qt::Popup && w->type() != Qt::Desktop &&
                w->accessibleRoot())
                shown << w;
        }
        return shown;
    }
};

// A window with its shown controls alone, in the order of their creation.
class ShownControls : public QAccessibleWidget {
public:
    explicit ShownControls(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(controls().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = controls();
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return static_cast<int>(controls().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> controls() const {
        QList<QWidget*> shown;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || w->isHidden() || qobject_cast<QMenu*>(w) ||
                qobject_cast<FramePicture*>(w))
                continue;
            shown << w;
        }
        return shown;
    }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String(ReaderApplication::staticMetaObject.className()) && object == qApp)
        return new ShownWindows;
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (key == QLatin1String(TmainForm::staticMetaObject.className()))
        return new ShownControls(widget);
    if (key == QLatin1String(FindBar::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::ToolBar);
    return nullptr;
}

}  // namespace

void installWindowAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

}  // namespace zarvel::app
