#include "app/window/page_zoom.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QWebEngineView>

#include "app/window/window_settings.h"

namespace zarvel::app {

namespace {

constexpr std::array<double, 13> kSteps{0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                        1.25, 1.5,  1.75, 2.0, 2.5, 3.0};

bool same(double a, double b) {
    return std::abs(a - b) < 0.005;
}

}  // namespace

PageZoom::PageZoom(QWebEngineView& view, WindowSettings& settings)
    : QObject(&view), view_(view), settings_(settings) {
    factor_ = std::clamp(settings_.zoom(), kSmallest, kLargest);
    apply();
    // The browser may take a new document back to its own level; every page gets the reader's.
    connect(&view_, &QWebEngineView::loadFinished, this, [this] { apply(); });
}

void PageZoom::zoomIn() {
    const auto next = std::find_if(kSteps.begin(), kSteps.end(),
                                   [&](double s) { return s > factor_ && !same(s, factor_); });
    if (next != kSteps.end()) setFactor(*next);
}

void PageZoom::zoomOut() {
    const auto next = std::find_if(kSteps.rbegin(), kSteps.rend(),
                                   [&](double s) { return s < factor_ && !same(s, factor_); });
    if (next != kSteps.rend()) setFactor(*next);
}

std::span<const double> PageZoom::steps() {
    return kSteps;
}

void PageZoom::reset() {
    setFactor(default_);
}

void PageZoom::setDefault(double factor) {
    default_ = std::clamp(factor, kSmallest, kLargest);
}

void PageZoom::setFactor(double factor) {
    factor = std::clamp(factor, kSmallest, kLargest);
    if (same(factor, factor_)) return;
    factor_ = factor;
    settings_.setZoom(factor_);
    apply();
}

void PageZoom::apply() {
    if (!same(view_.zoomFactor(), factor_)) view_.setZoomFactor(factor_);
}

}  // namespace zarvel::app
