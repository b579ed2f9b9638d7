#pragma once

#include <span>

#include <QObject>

class QWebEngineView;

namespace zarvel::app {

class WindowSettings;

// The zoom of the pages: one level for every page, in the steps browsers use from 50 % to
// 300 %, kept between runs.
class PageZoom : public QObject {
    Q_OBJECT
public:
    static constexpr double kSmallest = 0.5;
    static constexpr double kLargest = 3.0;

    PageZoom(QWebEngineView& view, WindowSettings& settings);

    // The steps of zoomIn and zoomOut.
    static std::span<const double> steps();

    double factor() const { return factor_; }
    void zoomIn();
    void zoomOut();
    // To the default level (the reader's settings; 100 % unless they say otherwise).
    void reset();
    void setDefault(double factor);
    void setFactor(double factor);

private:
    void apply();

    QWebEngineView& view_;
    WindowSettings& settings_;
    double factor_ = 1.0;
    double default_ = 1.0;
};

}  // namespace zarvel::app
